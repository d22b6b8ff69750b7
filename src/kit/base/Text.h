#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

// Byte-level helpers for the parsers that read outside text (JSON, URLs,
// headers, form fields). They look at bytes only and ignore the locale.

// The value of a hexadecimal digit in either case, or -1.
int hexDigitValue(char c);

// Without the spaces and tabs at either end.
std::string_view trimBlanks(std::string_view text);

// ASCII letters in lower case; every other byte as it is.
std::string asciiLowercase(std::string_view text);

// The length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF), or 0. `p` is before `end`.
std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end);

// Whether every byte belongs to a well-formed UTF-8 sequence.
bool isValidUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point. The caller passes a scalar value
// (no surrogates, nothing past U+10FFFF).
void appendUtf8(std::string& out, std::uint32_t codePoint);

}
