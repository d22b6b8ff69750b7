#include "kit/base/Text.h"

#include <gtest/gtest.h>

TEST(Text, HexDigitsAreReadInEitherCaseAndNothingNextToThemIs)
{
    EXPECT_EQ(kit::hexDigitValue('0'), 0);
    EXPECT_EQ(kit::hexDigitValue('9'), 9);
    EXPECT_EQ(kit::hexDigitValue('a'), 10);
    EXPECT_EQ(kit::hexDigitValue('F'), 15);
    // The characters on either side of each range.
    for (char c : { '/', ':', '@', 'G', '`', 'g', ' ', '\0' }) {
        EXPECT_EQ(kit::hexDigitValue(c), -1) << int(c);
    }
}

TEST(Text, TrimmingTakesOnlyBlanksAtTheEndsAndLowercasingOnlyAsciiLetters)
{
    EXPECT_EQ(kit::trim(" \t a b \t "), "a b");
    EXPECT_EQ(kit::trim("\na\r"), "\na\r");
    EXPECT_EQ(kit::trim(" \t "), "");
    EXPECT_EQ(kit::asciiLowercase("UTF-8 \xC3\x84Z"), "utf-8 \xC3\x84z");
}

TEST(Text, Utf8AtTheEdgesOfEachRangeIsWellFormed)
{
    const std::string_view valid[] = {
        "",
        "\x7F",
        "\xC2\x80",         // U+0080
        "\xE0\xA0\x80",     // U+0800
        "\xED\x9F\xBF",     // U+D7FF, the last before the surrogates
        "\xEE\x80\x80",     // U+E000, the first after them
        "\xF0\x90\x80\x80", // U+10000
        "\xF4\x8F\xBF\xBF", // U+10FFFF
    };
    for (auto bytes : valid) {
        EXPECT_TRUE(kit::isValidUtf8(bytes)) << bytes.size();
    }
    const std::string_view invalid[] = { "\xC1\xBF", "\xF5\x80\x80\x80", "\xFF", "a\xF0\x90\x80" };
    for (auto bytes : invalid) {
        EXPECT_FALSE(kit::isValidUtf8(bytes)) << bytes.size();
    }
}
