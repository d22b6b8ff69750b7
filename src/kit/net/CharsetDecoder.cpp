/*
 * Turns response bytes into UTF-8 text, given a charset that is usually read from a Content-Type
 * header. UTF-8 and Latin-1 names are handled without iconv, and other names go through iconv.
 * When the name is empty or a conversion fails, valid UTF-8 is kept and anything else is read as
 * Latin-1.
 */
#include "kit/net/CharsetDecoder.h"

#include "kit/base/Text.h"

#include <cerrno>
#include <optional>

#include <iconv.h>

namespace kit {

namespace {

    constexpr std::string_view kBom = "\xEF\xBB\xBF";

    std::string utf8WithoutBom(std::string_view bytes)
    {
        // Only a leading kBom is removed; one inside the text stays.
        if (bytes.substr(0, 3) == kBom) {
            bytes.remove_prefix(3);
        }
        return std::string(bytes);
    }

    // Converts through iconv; nullopt when the charset is unknown or the
    // bytes are not valid in it.
    std::optional<std::string> convert(std::string_view bytes, const std::string& charset)
    {
        iconv_t cd = ::iconv_open("UTF-8", charset.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            return std::nullopt;
        }
        std::string out;
        // Four output bytes per input byte plus slack is a first guess, and E2BIG below grows the
        // buffer when it is not enough.
        out.resize(bytes.size() * 4 + 16);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char* dst = out.data();
        std::size_t outLeft = out.size();
        bool ok = true;
        while (inLeft > 0) {
            if (::iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) {
                    // iconv has advanced dst, so its offset is saved before the resize can move
                    // the buffer.
                    std::size_t used = out.size() - outLeft;
                    out.resize(out.size() * 2);
                    dst = out.data() + used;
                    outLeft = out.size() - used;
                    continue;
                }
                ok = false;
                break;
            }
        }
        // The flush call with null input writes any closing shift sequence a stateful charset
        // needs.
        if (ok && ::iconv(cd, nullptr, nullptr, &dst, &outLeft) == static_cast<std::size_t>(-1)) {
            ok = false;
        }
        ::iconv_close(cd);
        if (!ok) {
            return std::nullopt;
        }
        out.resize(out.size() - outLeft);
        return out;
    }

}

std::string CharsetDecoder::charsetFromContentType(std::string_view contentType)
{
    std::size_t pos = contentType.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = contentType.substr(pos + 1);
        std::size_t next = rest.find(';');
        std::string_view param = trim(rest.substr(0, next));
        auto eq = param.find('=');
        // Example: text/html; Charset = "ISO-8859-1" gives iso-8859-1; a parameter without = or
        // with another name is skipped.
        if (eq != std::string_view::npos && asciiLowercase(trim(param.substr(0, eq))) == "charset") {
            std::string_view value = trim(param.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return asciiLowercase(value);
        }
        // next counts from rest, so it is shifted by pos + 1 to index the whole string.
        pos = next == std::string_view::npos ? std::string_view::npos : pos + 1 + next;
    }
    return {};
}

std::string CharsetDecoder::toUtf8(std::string_view bytes, std::string_view charset)
{
    const std::string name = asciiLowercase(trim(charset));
    if (!name.empty()) {
        if (name == "utf-8" || name == "utf8") {
            if (isValidUtf8(bytes)) {
                return utf8WithoutBom(bytes);
            }
        } else if (name == "iso-8859-1" || name == "latin1" || name == "iso8859-1" || name == "us-ascii") {
            return latin1ToUtf8(bytes);
        } else if (auto converted = convert(bytes, name)) {
            return *converted;
        }
    }
    if (isValidUtf8(bytes)) {
        return utf8WithoutBom(bytes);
    }
    return latin1ToUtf8(bytes);
}

}
