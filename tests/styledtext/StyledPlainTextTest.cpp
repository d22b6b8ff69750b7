/*
 * Table tests of StyledPlainText::fromHTML, which turns a post's HTML into the plain text the
 * thread shows. Marks are dropped, entities are read, and breaks and blocks become lines. A link
 * is followed by its address unless its text is that address, and a picture becomes its address on
 * a line of its own. Quoted blocks become lines with one > per nesting level, capped at eight.
 */
#include "styledtext/StyledPlainText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cq::StyledPlainText;

TEST(StyledPlainTextTest, APostReadsAsTheThreadShowsItWithItsLinksWrittenOut)
{
    struct Case {
        const char* what;
        std::string html;
        std::string text;
    };
    // Each case pairs its input with the exact expected text, including newlines and the spaces
    // left around a picture's line.
    const Case cases[] {
        { "marks go, their text stays; entities are read", "Number <b>40</b>, <i>slanted</i> &amp; more", "Number 40, slanted & more" },
        { "line breaks and blocks are lines", "one<br/>two<div>three</div>four", "one\ntwo\nthree\nfour" },
        { "a link keeps its text, its address after it", "See <a href=\"https://f.example/t?a=1&amp;b=2\">the thread</a>.",
            "See the thread (https://f.example/t?a=1&b=2)." },
        { "a link named by its address says it once", "<a href=\"https://x.example/\">https://x.example/</a>", "https://x.example/" },
        { "a bare address stays as written", "at https://x.example/p today", "at https://x.example/p today" },
        // The thread shows a code the forum did not know as its brackets.
        { "bracket code left as text stays text", "[URL=mailto:ann@example.org]Ann[/URL] and [B]40[/B]",
            "[URL=mailto:ann@example.org]Ann[/URL] and [B]40[/B]" },
        { "a picture is its address, on a line of its own", "Look: <img src=\"https://f.example/images/meadow.png\"/> there",
            "Look: \nhttps://f.example/images/meadow.png\n there" },
        { "quotes, nested ones too, are marked lines",
            "<div class=\"quotedRoot\"><b>Marta wrote:</b><br/>Outer<div class=\"quoted1\"><b>Olaf wrote:</b><br/>Inner</div>"
            "After</div>My answer",
            "> Marta wrote:\n> Outer\n>> Olaf wrote:\n>> Inner\n> After\nMy answer" },
        { "markup that does not close is read as the thread reads it", "<b>bold <i>both", "bold both" },
        { "nothing", "", "" },
    };
    // SCOPED_TRACE prints the case's description on failure, so the failing row is named.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StyledPlainText::fromHTML(c.html), c.text);
    }
}

TEST(StyledPlainTextTest, DeepQuotesAreWalkedWithoutRecursionAndMarkedAtMostEightDeep)
{
    std::string html;
    // 200 nested quote divs, none closed: the walk has to cope without recursing per level.
    for (int i = 0; i < 200; ++i)
        html += "<div class=\"quoted0\">";
    html += "deep";
    const std::string text = StyledPlainText::fromHTML(html);
    // Eight markers and one space, however deep the nesting goes past eight.
    EXPECT_EQ(text, ">>>>>>>> deep");
}

}
