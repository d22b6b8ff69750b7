#pragma once

#include <string>
#include <string_view>

namespace cq {

// Image addresses from posts may hold raw spaces. Such an address gets its
// characters that are not legal in a URL percent-escaped as UTF-8 (upper-case
// hex); letters, digits, "-._~" and the URL delimiters stay, and so does an
// escape already written ("%20"). An address without a space comes back as
// it is.
std::string encodeURL(std::string_view text);
// The same escaping whether or not the address holds a space.
std::string escapeURLCharacters(std::string_view text);

// Decodes "&amp;", "&apos;", "&quot;", "&lt;", "&gt;" and numeric character
// references ("&#65;", "&#x41;", the ";" optional). Everything else, the text
// between entities and any "&" that starts no known entity included, is kept
// as written, and decoding goes on right after such an "&".
std::string stringByDecodingXMLEntities(std::string_view text);
// Outside text made safe to put into markup: "&", "<", ">" and '"' become
// their entities.
std::string escapeXMLEntities(std::string_view text);

}
