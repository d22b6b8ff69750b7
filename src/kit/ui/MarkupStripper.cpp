#include "kit/ui/MarkupStripper.h"

#include "kit/base/Text.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>

namespace kit {

namespace {

    // The entities that post markup uses in practice; anything rarer stays
    // as written rather than turning into a wrong character.
    constexpr std::pair<std::string_view, char32_t> kNamed[] = {
        { "amp", U'&' }, { "lt", U'<' }, { "gt", U'>' }, { "quot", U'"' }, { "apos", U'\'' },
        { "nbsp", 0xA0 }, { "copy", 0xA9 }, { "reg", 0xAE }, { "trade", 0x2122 }, { "hellip", 0x2026 },
        { "ndash", 0x2013 }, { "mdash", 0x2014 }, { "lsquo", 0x2018 }, { "rsquo", 0x2019 },
        { "ldquo", 0x201C }, { "rdquo", 0x201D }, { "laquo", 0xAB }, { "raquo", 0xBB },
        { "middot", 0xB7 }, { "bull", 0x2022 }, { "deg", 0xB0 }, { "euro", 0x20AC }, { "pound", 0xA3 },
        { "yen", 0xA5 }, { "cent", 0xA2 }, { "sect", 0xA7 }, { "times", 0xD7 }, { "divide", 0xF7 },
    };

    // A code point that names no character stands for a lost one.
    void appendCharacter(std::string& out, char32_t c)
    {
        appendUtf8(out, c != 0 ? c : kReplacementCharacter);
    }

    bool isAsciiAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
    bool isAsciiAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

    // The entity at `text[at]` (an "&"): its character and length, or
    // nothing when it is not one this stripper decodes.
    std::optional<std::pair<char32_t, std::size_t>> entityAt(std::string_view text, std::size_t at)
    {
        std::size_t i = at + 1;
        if (i < text.size() && text[i] == '#') {
            ++i;
            const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
            if (hex) ++i;
            const std::size_t digitsStart = i;
            std::uint32_t code = 0;
            for (; i < text.size(); ++i) {
                const int digit = hex ? hexDigitValue(text[i]) : (std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : -1);
                if (digit < 0) break;
                // Past the last code point the value only has to stay out of range.
                code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            }
            if (i == digitsStart) return std::nullopt;
            if (i < text.size() && text[i] == ';') ++i;
            return std::pair { static_cast<char32_t>(code), i - at };
        }
        if (i >= text.size() || !isAsciiAlpha(text[i])) return std::nullopt;
        const std::size_t nameStart = i;
        while (i < text.size() && isAsciiAlnum(text[i])) ++i;
        if (i >= text.size() || text[i] != ';') return std::nullopt;
        const std::string_view name = text.substr(nameStart, i - nameStart);
        for (const auto& [known, c] : kNamed) {
            if (known == name) return std::pair { c, i + 1 - at };
        }
        return std::nullopt;
    }

    // Where the markup starting at `text[at]` (a "<") ends, one past its
    // last byte; nothing when it is not markup.
    std::optional<std::size_t> markupEnd(std::string_view text, std::size_t at)
    {
        if (text.substr(at, 4) == "<!--") {
            const auto close = text.find("-->", at + 4);
            return close == std::string_view::npos ? text.size() : close + 3;
        }
        if (at + 1 >= text.size()) return std::nullopt;
        const char next = text[at + 1];
        if (!isAsciiAlpha(next) && next != '/' && next != '!' && next != '?') return std::nullopt;
        const auto close = text.find('>', at + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return close + 1;
    }

}

std::string MarkupStripper::strip(std::string_view markup)
{
    std::string out;
    out.reserve(markup.size());
    std::size_t i = 0;
    while (i < markup.size()) {
        const char c = markup[i];
        if (c == '<') {
            if (auto end = markupEnd(markup, i)) {
                i = *end;
                continue;
            }
        } else if (c == '&') {
            if (auto entity = entityAt(markup, i)) {
                appendCharacter(out, entity->first);
                i += entity->second;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

}
