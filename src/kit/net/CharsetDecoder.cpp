#include "kit/net/CharsetDecoder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <optional>

#include <iconv.h>

namespace kit {

namespace {

    std::string lower(std::string_view s)
    {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return out;
    }

    std::string_view trim(std::string_view s)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
            s.remove_prefix(1);
        }
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
            s.remove_suffix(1);
        }
        return s;
    }

    constexpr std::string_view kBom = "\xEF\xBB\xBF";

    std::string utf8WithoutBom(std::string_view bytes)
    {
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
        out.resize(bytes.size() * 4 + 16);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char* dst = out.data();
        std::size_t outLeft = out.size();
        bool ok = true;
        while (inLeft > 0) {
            if (::iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) {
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

bool CharsetDecoder::isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        std::uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF
            || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string CharsetDecoder::latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string CharsetDecoder::charsetFromContentType(std::string_view contentType)
{
    std::size_t pos = contentType.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = contentType.substr(pos + 1);
        std::size_t next = rest.find(';');
        std::string_view param = trim(rest.substr(0, next));
        auto eq = param.find('=');
        if (eq != std::string_view::npos && lower(trim(param.substr(0, eq))) == "charset") {
            std::string_view value = trim(param.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return lower(value);
        }
        pos = next == std::string_view::npos ? std::string_view::npos : pos + 1 + next;
    }
    return {};
}

std::string CharsetDecoder::toUtf8(std::string_view bytes, std::string_view charset)
{
    const std::string name = lower(trim(charset));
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
