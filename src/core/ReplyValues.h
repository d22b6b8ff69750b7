#pragma once

#include "kit/base/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace cq {

// Checks for values of a plug-in's reply before they go into a route or
// open a page: ids must be whole numbers, outside addresses web addresses.
class ReplyValues {
public:
    // A JSON integer, or a text of decimal digits with an optional leading
    // "-", within int; nothing for anything else.
    static std::optional<int> integerID(const kit::Value& value);
    // An http or https address with a host.
    static bool isWebAddress(std::string_view url);
    // A web address or a packaged picture ("bundle://...").
    static bool isImageAddress(std::string_view url);
    // Holds something other than white space and line breaks.
    static bool hasText(std::string_view text);
};

}
