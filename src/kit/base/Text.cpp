/*
 * Byte-level text helpers and a UTF-8 codec that ignore the locale. utf8SequenceLength decides
 * what a well-formed sequence is, and validation, decoding and UTF-16 counting all step through
 * text by the lengths it answers, so they agree on where characters begin.
 */
#include "kit/base/Text.h"

#include <algorithm>

namespace kit {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string_view trim(std::string_view text, std::string_view characters)
{
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        // When every byte is trimmed, the result is an empty view at the end of the text rather
        // than a default-constructed one.
        return text.substr(text.size());
    }
    return text.substr(first, text.find_last_not_of(characters) + 1 - first);
}

std::string asciiLowercase(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    unsigned char c = p[0];
    std::size_t avail = static_cast<std::size_t>(end - p);
    auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i < avail && p[i] >= lo && p[i] <= hi;
    };
    if (c < 0x80) {
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) {
        return cont(1) ? 2 : 0;
    }
    if (c == 0xE0) {
        // E0 needs A0 or more next; a smaller byte would encode a value that fits in two bytes, an
        // overlong form.
        return cont(1, 0xA0) && cont(2) ? 3 : 0;
    }
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
        return cont(1) && cont(2) ? 3 : 0;
    }
    if (c == 0xED) {
        // ED followed by A0..BF would encode U+D800..U+DFFF, the surrogates, so the second byte is
        // capped at 9F.
        return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    }
    if (c == 0xF0) {
        return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    }
    if (c >= 0xF1 && c <= 0xF3) {
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    }
    if (c == 0xF4) {
        // Capping the second byte at 8F keeps the value at or below U+10FFFF; F5 and up, C0, C1
        // and lone continuation bytes all reach the 0 below.
        return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

std::size_t utf8BoundaryAtOrBefore(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    // Continuation bytes are 10xxxxxx.
    while (offset > 0 && offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
        --offset;
    }
    return offset;
}

bool isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p != end) {
        std::size_t n = utf8SequenceLength(p, end);
        if (n == 0) {
            return false;
        }
        p += n;
    }
    return true;
}

Utf8Char decodeUtf8At(std::string_view text, std::size_t offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + offset;
    const auto* end = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
    switch (utf8SequenceLength(p, end)) {
    case 1:
        return { p[0], offset, 1 };
    case 2:
        return { (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F), offset, 2 };
    case 3:
        // Example: E2 82 AC gives (2 << 12) | (2 << 6) | 0x2C = U+20AC.
        return { (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F), offset, 3 };
    case 4:
        return { (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F),
            offset, 4 };
    default:
        // A bad byte is consumed on its own, so decoding resumes at the next byte and every caller
        // keeps moving forward.
        return { kReplacementCharacter, offset, 1 };
    }
}

std::vector<Utf8Char> decodeUtf8(std::string_view text)
{
    std::vector<Utf8Char> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        out.push_back(decodeUtf8At(text, i));
        i += out.back().length;
    }
    return out;
}

char* writeUtf8(char* out, char32_t cp)
{
    // Replaced before encoding, so the four-byte branch only sees values up to U+10FFFF and its
    // lead byte stays at F4 or below.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        cp = kReplacementCharacter;
    }
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp)
{
    char bytes[kMaxUtf8Length];
    out.append(bytes, writeUtf8(bytes, cp));
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        // Bytes 0x80 and up become two bytes, e.g. 0xE9 becomes C3 A9; the reserve above is only
        // an estimate of that growth.
        appendUtf8(out, static_cast<unsigned char>(c));
    }
    return out;
}

std::size_t utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decodeUtf8At(text, i);
        // Characters past U+FFFF take a surrogate pair, and an invalid byte counts once as U+FFFD.
        // Example: "a" followed by U+1F600 gives 1 + 2 = 3.
        units += c.cp >= 0x10000 ? 2 : 1;
        i += c.length;
    }
    return units;
}

bool isBidiEmbedding(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isBidiMark(char32_t c)
{
    return c == 0x200E || c == 0x200F || c == 0x061C;
}

}
