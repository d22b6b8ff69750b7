#include "core/StringDecode.h"

#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/Text.h"

#include <array>
#include <cstdint>
#include <optional>

namespace cq {

namespace {

    bool isAsciiAlnum(unsigned char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    // Unreserved characters and the delimiters: escaping a "/" or "?" would
    // change which resource the address names.
    bool staysInURL(unsigned char c)
    {
        static constexpr std::string_view kept = "-._~:/?#[]@!$&'()*+,;=";
        return isAsciiAlnum(c) || kept.find(static_cast<char>(c)) != std::string_view::npos;
    }

    bool startsWrittenEscape(std::string_view text, std::size_t at)
    {
        return at + 2 < text.size() && text[at] == '%' && kit::hexDigitValue(text[at + 1]) >= 0
            && kit::hexDigitValue(text[at + 2]) >= 0;
    }

    struct NamedEntity {
        std::string_view written;
        std::string_view decoded;
    };

    constexpr std::array<NamedEntity, 5> namedEntities { {
        { "&amp;", "&" },
        { "&apos;", "'" },
        { "&quot;", "\"" },
        { "&lt;", "<" },
        { "&gt;", ">" },
    } };

    struct NumericReference {
        std::uint32_t value;
        std::size_t end;
    };

    constexpr std::uint32_t kReplacement = 0xFFFD;
    constexpr std::uint32_t kLastCodePoint = 0x10FFFF;

    bool isHighSurrogate(std::uint32_t value) { return value >= 0xD800 && value <= 0xDBFF; }
    bool isLowSurrogate(std::uint32_t value) { return value >= 0xDC00 && value <= 0xDFFF; }

    // The numeric reference that starts at `at` ("&#" then decimal digits, or
    // "x" and hexadecimal digits, then an optional ";"); nullopt when no digit
    // follows.
    std::optional<NumericReference> numericReference(std::string_view text, std::size_t at)
    {
        if (text.substr(at, 2) != "&#") {
            return std::nullopt;
        }
        std::size_t p = at + 2;
        const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
        if (hex) {
            ++p;
        }
        const std::uint32_t base = hex ? 16 : 10;
        const std::size_t firstDigit = p;
        std::uint32_t value = 0;
        for (; p < text.size(); ++p) {
            const char c = text[p];
            const int digit = hex ? kit::hexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
            if (digit < 0) {
                break;
            }
            // Once past the last code point the value only has to stay out
            // of range; it must not wrap around into it.
            if (value <= kLastCodePoint) {
                value = value * base + static_cast<std::uint32_t>(digit);
            }
        }
        if (p == firstDigit) {
            return std::nullopt;
        }
        if (p < text.size() && text[p] == ';') {
            ++p;
        }
        return NumericReference { value, p };
    }

    // What follows an "&" that starts no known entity, for the log: up to the
    // next ";", blank or "&".
    std::string_view entityName(std::string_view text, std::size_t from)
    {
        std::size_t end = from;
        while (end < text.size() && text[end] != ';' && text[end] != '&' && text[end] != ' ' && text[end] != '\t'
            && text[end] != '\n' && text[end] != '\r') {
            ++end;
        }
        return text.substr(from, end - from);
    }

}

std::string encodeURL(std::string_view text)
{
    if (text.find(' ') == std::string_view::npos) {
        return std::string(text);
    }
    return escapeURLCharacters(text);
}

std::string escapeURLCharacters(std::string_view text)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // An escape already in the address stays: escaping its "%" again
        // would make it name another file.
        if (staysInURL(c) || startsWrittenEscape(text, i)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hexDigits[c >> 4]);
            out.push_back(hexDigits[c & 0x0F]);
        }
    }
    return out;
}

std::string stringByDecodingXMLEntities(std::string_view text)
{
    if (text.find('&') == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        i = amp;

        const std::string_view rest = text.substr(i);
        bool named = false;
        for (const NamedEntity& entity : namedEntities) {
            if (rest.starts_with(entity.written)) {
                out.append(entity.decoded);
                i += entity.written.size();
                named = true;
                break;
            }
        }
        if (named) {
            continue;
        }

        if (auto reference = numericReference(text, i)) {
            std::uint32_t value = reference->value;
            i = reference->end;
            // Characters outside the basic plane arrive as two references,
            // one for each half of their UTF-16 form.
            if (isHighSurrogate(value)) {
                if (auto low = numericReference(text, i); low && isLowSurrogate(low->value)) {
                    value = 0x10000 + ((value - 0xD800) << 10) + (low->value - 0xDC00);
                    i = low->end;
                }
            }
            const bool scalar = value != 0 && value <= kLastCodePoint && !isHighSurrogate(value) && !isLowSurrogate(value);
            kit::appendUtf8(out, scalar ? value : kReplacement);
            continue;
        }

        // An "&" that starts no entity is kept as written; decoding goes on
        // right after it, so a stray "&" does not hide the entities behind it.
        if (rest.starts_with("&#")) {
            const bool hex = rest.size() > 2 && (rest[2] == 'x' || rest[2] == 'X');
            const std::size_t kept = hex ? 3 : 2;
            kit::Log::debug(kit::format("Expected numeric character entity but got &#%@%@;",
                { kit::arg(hex ? rest.substr(2, 1) : std::string_view()), kit::arg(entityName(text, i + kept)) }));
            out.append(rest.substr(0, kept));
            i += kept;
            continue;
        }
        kit::Log::debug(kit::format("Unsupported XML character entity %@%@", { kit::arg("&"), kit::arg(entityName(text, i + 1)) }));
        out.push_back('&');
        ++i;
    }
    return out;
}

std::string escapeXMLEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

}
