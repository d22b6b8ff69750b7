/*
 * Table-driven check of ForumMarkupText::plain, which turns forum bracket markup into the text a
 * reader sees. Each case pairs markup with its exact expected text under a label, and SCOPED_TRACE
 * tags any failure with that label. The cases cover dropped formatting marks, links and mail
 * written out after their text, pictures kept as addresses, nested quotes, lists, literal code,
 * unmatched brackets and line endings.
 */
#include "reading/ForumMarkupText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cq::ForumMarkupText;

TEST(ForumMarkupTextTest, APostReadsAsItsReaderReadsItWithItsLinksWrittenOut)
{
    // what labels the case in failure output, markup is the input, and text is the whole expected
    // result.
    struct Case {
        const char* what;
        std::string markup;
        std::string text;
    };
    // In the quote cases, each nesting level adds one '>' and the author's name ends at the first
    // ';' or ','. In the line-ending case, CRLF becomes LF and trailing breaks are trimmed, so
    // "a\r\nb\r\n\r\n" gives "a\nb".
    const Case cases[] {
        { "marks go, their text stays, in any case", "Number [B]40[/B], [i]slanted[/I] and [u]under[/U]",
            "Number 40, slanted and under" },
        { "marks with values", "[COLOR=red]red[/COLOR] [SIZE=\"4\"]big[/SIZE] [FONT=Courier]mono[/FONT]", "red big mono" },
        { "a link keeps its text, its address after it, the markup's entities read",
            "See [URL=https://f.example/t?a=1&amp;b=2]the thread[/URL].", "See the thread (https://f.example/t?a=1&b=2)." },
        { "a mail link", "[URL=mailto:ann@example.org?subject=Hi&amp;body=x][I]Mail Ann[/I][/URL]",
            "Mail Ann (mailto:ann@example.org?subject=Hi&body=x)" },
        { "a bare link is its address", "[URL]https://f.example/[/URL]", "https://f.example/" },
        { "a link named by its address says it once", "[url=\"https://x.example/\"]https://x.example/[/url]", "https://x.example/" },
        { "mail addresses", "[EMAIL]ann@example.org[/EMAIL] or [EMAIL=bo@example.org]Bo[/EMAIL]",
            "ann@example.org or Bo (bo@example.org)" },
        { "a picture is its address; an attachment's number goes",
            "Look: [IMG]https://f.example/a.jpg[/IMG][ATTACH=CONFIG]123[/ATTACH]", "Look: https://f.example/a.jpg" },
        { "an address never runs into the word or address after it",
            "[IMG]http://h/a.jpg[/IMG]End. [IMG]http://h/b.jpg[/IMG][IMG]http://h/c.jpg[/IMG] [URL]http://h/[/URL]."
            "\n[EMAIL]ann@example.org[/EMAIL], [url=http://x/]http://x/[/url]and",
            "http://h/a.jpg End. http://h/b.jpg http://h/c.jpg http://h/.\nann@example.org, http://x/ and" },
        { "a quote, named, its lines marked", "[QUOTE=Olaf;12]Fast lens?\nWhich one?[/QUOTE]\nThe 50 mm.",
            "Olaf wrote:\n> Fast lens?\n> Which one?\nThe 50 mm." },
        { "quotes in quotes", "[QUOTE]a\n[QUOTE=\"Ann, post: 3, member: 9\"]b[/QUOTE]\nc[/QUOTE]",
            "> a\n> Ann wrote:\n>> b\n> c" },
        { "a list's items on lines of their own", "[LIST]\n[*]one\n[*]two\n[/LIST]\nafter", "- one\n- two\nafter" },
        { "a numbered list", "[LIST=1][*]one[*]two[/LIST]", "1. one\n2. two" },
        { "code as written", "[CODE]if (a[i] > 0) [B]x[/B][/CODE]", "if (a[i] > 0) [B]x[/B]" },
        { "brackets that open no code stay", "Footnote [1], [sic] and [/nothing]", "Footnote [1], [sic] and [/nothing]" },
        { "a link never closed stays as written", "[URL=https://x.example/]never closed", "[URL=https://x.example/]never closed" },
        { "closes of nothing open go", "text[/B][/URL][/QUOTE]", "text" },
        { "line breaks as the mail writes them", "a\r\nb\r\n\r\n", "a\nb" },
    };
    // Every case runs even after one fails, since EXPECT_EQ does not stop the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ForumMarkupText::plain(c.markup), c.text);
    }
}

}
