#pragma once

#include <string>
#include <string_view>

namespace kit {

// Turns reply bytes into UTF-8 text.
class CharsetDecoder {
public:
    // The "charset" parameter of a Content-Type value, lower-cased; empty when none.
    static std::string charsetFromContentType(std::string_view contentType);
    // Reads `bytes` in the named charset. Without a name, or when the name is
    // unknown or does not fit the bytes, the bytes are read as UTF-8 when they
    // are valid UTF-8 and as ISO Latin-1 otherwise, so no reply is ever lost.
    // A leading UTF-8 byte-order mark is dropped when reading UTF-8.
    static std::string toUtf8(std::string_view bytes, std::string_view charset);
};

}
