/*
 * Checks TerminalQuery::read, which parses the bytes answered to the start-up question into kitty
 * and sixels flags and a complete flag, and gives back the keys typed among them.
 */
#include "console/terminal/TerminalQuery.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using console::TerminalQuery;

TEST(TerminalQueryTest, TheAnswersSayWhichGraphicsTheTerminalDraws)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool kitty;
        bool sixels;
        bool complete;
        std::string rest;
    };
    // Complete needs the attributes reply; a graphics answer alone, or one cut off, leaves it
    // false. An error in the graphics answer leaves kitty false, and only a lone 4, not one inside
    // 14 or 42, sets sixels.
    const Case cases[] = {
        { "kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, false, true, "" },
        { "kitty refusing the format", "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?62;c", false, false, true, "" },
        { "a sixel terminal", "\x1b[?63;1;2;4;6;9;15;22c", false, true, true, "" },
        { "4 only as part of a number", "\x1b[?64;14;42c", false, false, true, "" },
        { "a plain terminal", "\x1b[?1;2c", false, false, true, "" },
        { "keys typed meanwhile are given back", "jk\x1b[?62;4cq", false, true, true, "jkq" },
        { "the attributes still coming", "\x1b_Gi=31;OK\x1b\\\x1b[?62;", true, false, false, "" },
        { "an answer cut in its middle", "\x1b_Gi=31;O", false, false, false, "" },
        { "nothing answered yet", "", false, false, false, "" },
    };
    for (const auto& c : cases) {
        const auto reading = TerminalQuery::read(c.bytes);
        EXPECT_EQ(reading.kitty, c.kitty) << c.what;
        EXPECT_EQ(reading.sixels, c.sixels) << c.what;
        EXPECT_EQ(reading.complete, c.complete) << c.what;
        EXPECT_EQ(reading.keys, console::Key::typed(c.rest)) << c.what;
    }
}

}
