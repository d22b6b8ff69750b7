#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Byte-level helpers for the parsers that read outside text (JSON, URLs,
// headers, form fields) and the one UTF-8 codec of the program. They look at
// bytes only and ignore the locale.

// The value of a hexadecimal digit in either case, or -1.
int hexDigitValue(char c);

inline constexpr std::string_view kBlanks = " \t";
inline constexpr std::string_view kWhitespace = " \t\r\n\f\v";

// Without the `characters` (spaces and tabs unless told) at either end.
std::string_view trim(std::string_view text, std::string_view characters = kBlanks);

// ASCII letters in lower case; every other byte as it is.
std::string asciiLowercase(std::string_view text);

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF), or 0. `p` is before `end`.
std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end);

// Whether every byte belongs to a well-formed UTF-8 sequence.
bool isValidUtf8(std::string_view bytes);

// The offset moved back, past continuation bytes, to the start of the
// character it falls in; offsets past the end become the end. Text put in
// there never splits a character.
std::size_t utf8BoundaryAtOrBefore(std::string_view text, std::size_t offset);

// One character of UTF-8 text and the bytes it takes.
struct Utf8Char {
    char32_t cp;
    std::size_t offset;
    std::size_t length;
};

// The character that starts at `offset` (before the end): a byte that starts
// no well-formed sequence reads as U+FFFD, one byte long.
Utf8Char decodeUtf8At(std::string_view text, std::size_t offset);
// Every character of the text, in order.
std::vector<Utf8Char> decodeUtf8(std::string_view text);

// Appends the UTF-8 form of a code point; one that is no scalar value (a
// surrogate, or past U+10FFFF) is written as U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);
// The same, written at `out` (room for kMaxUtf8Length bytes); answers the end.
inline constexpr std::size_t kMaxUtf8Length = 4;
char* writeUtf8(char* out, char32_t codePoint);

// Each byte read as ISO Latin-1.
std::string latin1ToUtf8(std::string_view bytes);

// The length in UTF-16 code units, as the platform counted text.
std::size_t utf16Length(std::string_view text);

// The invisible characters that steer the order in which bidirectional text
// is shown: embeddings, overrides and isolates (U+202A-U+202E,
// U+2066-U+2069), which reorder whatever follows them, and the marks
// (U+200E, U+200F, U+061C), which only lean the characters beside them.
bool isBidiEmbedding(char32_t c);
bool isBidiMark(char32_t c);

}
