#pragma once

#include <string>
#include <string_view>

namespace kit {

// Plain text from a piece of markup: tags and comments go, character
// entities are decoded. Addresses and captions that arrive inside post HTML
// carry "&amp;" and the odd tag; they pass through here before they are
// used as a URL or shown in a plain label.
class MarkupStripper {
public:
    // A "<" that does not open a tag ("a < b", or one never closed) stays as
    // text. Named entities outside the common set stay as written; a numeric
    // entity naming no character becomes U+FFFD.
    static std::string strip(std::string_view markup);
};

}
