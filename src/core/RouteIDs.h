#pragma once

#include "kit/base/Value.h"

#include <optional>
#include <string_view>

namespace cq {

// Ids that travel into route URLs and requests: only decimal digits within
// the int range count, so that an id can never carry a query, a path or a
// sign into the next screen's request.
std::optional<int> decimalID(std::string_view text);
// A whole number of the int range, or a text that decimalID() accepts.
std::optional<int> decimalIDIn(const kit::Value& value);

}
