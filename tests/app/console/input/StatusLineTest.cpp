/*
 * Tests for the status line, which wraps its messages to the given columns and rows. Text set and
 * then added reads back whole, a later set replaces all of it, and when rows run short the oldest
 * message is cut with an ellipsis first.
 */
#include "console/input/StatusLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console::StatusLine;

// Joins the lines' plain text with single spaces, so a message wrapped over several rows compares
// equal to the text it was given; an empty list gives an empty string.
std::string joined(const std::vector<console::TextLine>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += (text.empty() ? "" : " ") + line.plain();
    return text;
}

TEST(StatusLineTest, TheAccountAtStartAndAWarningAfterItAreBothReadableAt80Columns)
{
    const std::string note = "Sample forum account: name demo, password sample-pass (moderator sample-mod, password "
                             "mod-pass), at http://127.0.0.1:40123/forum";
    const std::string warning = "No Secret Service answers (Cannot autolaunch D-Bus without X11 $DISPLAY); passwords "
                                "are kept in memory and last only until the program ends.";
    StatusLine status;
    status.set(note);
    status.add(warning);
    // Every row is checked against the 79 columns asked for, with as many rows as maxRows gives
    // for a 24-row screen.
    const auto lines = status.lines(79, StatusLine::maxRows(24));
    for (const auto& line : lines)
        EXPECT_LE(line.width(), 79);
    EXPECT_EQ(joined(lines), note + " " + warning);

    // The next key's result is all the status says.
    status.set("no text field here: Tab to one first");
    EXPECT_EQ(joined(status.lines(79, StatusLine::maxRows(24))), "no text field here: Tab to one first");
}

TEST(StatusLineTest, WhenTheRoomRunsOutTheOldestGivesWayFirst)
{
    StatusLine status;
    status.set(std::string(100, 'a'));
    status.add("the newest");
    // Two rows of 40: the newest keeps its own row, so the 100-character message must fit into the
    // one row left.
    const auto lines = status.lines(40, 2);
    ASSERT_EQ(lines.size(), 2u);
    // 39 characters plus the single ellipsis character fill the 40 columns exactly.
    EXPECT_EQ(lines[0].plain(), std::string(39, 'a') + "\u2026");
    EXPECT_EQ(lines[1].plain(), "the newest");
}

}
