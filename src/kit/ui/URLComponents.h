#pragma once

#include "kit/base/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// The parts of an absolute URL as the navigator reads them:
// "scheme://host/path?query#fragment", or "scheme:rest" for URLs without an
// authority (mailto:, javascript:). Parsing is strict about the scheme, so a
// URL with leading blanks or control characters has none and is refused by
// whoever asks for one.
struct URLComponents {
    std::string scheme; // lower case
    bool hasAuthority = false;
    std::string host;
    std::string path; // "/a/b", or everything after "scheme:" without an authority
    std::optional<std::string> query; // raw, without "?"
    std::optional<std::string> fragment;

    static std::optional<URLComponents> parse(std::string_view url);

    // The non-empty parts of the path, each still percent-escaped.
    std::vector<std::string> pathComponents() const;
    // "scheme://host/path" without query and fragment.
    std::string withoutQuery() const;
};

// Percent-escapes `text` for use as one query value or path part: only ASCII
// letters, digits and "-", ".", "_", "~" stay as they are; every other byte of
// the UTF-8 form becomes "%XX" (upper-case hex). Everyone who puts outside
// text into a route URL goes through this.
std::string escapeQueryComponent(std::string_view text);

// Decodes "%XX" sequences; malformed ones stay as they are. "+" is left alone,
// as the platform did.
std::string unescapePercent(std::string_view text);

// "a=1&b=x%20y" as an object of decoded texts, in order. A key without "="
// gets the empty text; a repeated key keeps its last value.
Value parseQuery(std::string_view query);

}
