/*
 * Tests that the styled-text parser turns post markup into a tree of elements, text runs, line
 * breaks and image nodes. Each check reads the tree through the one-line description that
 * kit::StyledTree::describe gives of the parser's root node. Each test builds its own parser and
 * sets its options before calling parseXHTML: line-break and URL parsing, an image map, a seed, or
 * the affiliate settings. The fixture resets the current device before and after every test, so
 * the screen width that caps image sizes is the same in each case, and the tablet test's change
 * does not leak into others. Further tests cover the markup repair that wraps a body into a
 * well-formed document, the affiliate link rewriting, the depth limit on nesting, and
 * percent-encoding.
 */
#include "core/BuildSettings.h"
#include "styledtext/LKStyledText.h"
#include "styledtext/LKStyledTextParser.h"
#include "styledtext/MarkupRepair.h"
#include "styledtext/URLEncoding.h"

#include "kit/base/Device.h"
#include "kit/base/Json.h"
#include "kit/ui/Style.h"
#include "kit/ui/StyledElement.h"
#include "kit/ui/StyledTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using cq::LKStyledTextParser;

class LKStyledTextParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::Device::resetCurrent(); // a phone, 320 points wide, upright
    }
    void TearDown() override { kit::Device::resetCurrent(); }

    // Parses html with line-break and URL parsing set as given and returns the tree's description,
    // so a case compares one string. Both options default to on, which most cases rely on. In the
    // description, a quoted string is a text run and "/" is a line break. An element is shown as
    // name.class, with its address and, for images, its size in brackets and its children in
    // parentheses.
    static std::string dump(std::string_view html, bool lineBreaks = true, bool urls = true)
    {
        LKStyledTextParser parser;
        parser.setParseLineBreaks(lineBreaks);
        parser.setParseURLs(urls);
        parser.parseXHTML(html);
        return kit::StyledTree::describe(parser.rootNode());
    }
};

TEST_F(LKStyledTextParserTest, MarkupBecomesTheTreeOfThePost)
{
    struct Case {
        const char* what;
        const char* html;
        const char* tree;
    };
    // The size cases trace the scaling. A 1000x500 image is cut to width 300, and its height is
    // scaled by the same factor to 150. A 100x2000 image is cut to height 480, and its width is
    // scaled to 100*480/2000 = 24. A smiley only has its width capped, so 400x20 becomes 300x20.
    // An image with no size gets the 90x90 box. A smiley with no size gets 0x0, so the picture's
    // own size is used.
    const Case cases[] = {
        { "plain text", "Hello there", R"("Hello there")" },
        { "elements by name, class names kept",
            R"(<span class="searched">s</span><div class="quoted0">q</div><p>p</p><b>b</b><i>i</i><spoiler>x</spoiler>)",
            R"(span.searched("s") div.quoted0("q") div("p") b("b") i("i") div("x"))" },
        { "element names in any case", "<B>b</B><DIV class=\"quoted1\">q</DIV>", R"(b("b") div.quoted1("q"))" },
        { "links and buttons keep their address", R"(<a href="http://x.example/">x</a><button href="lk://poll">vote</button>)",
            R"(a[http://x.example/]("x") button[lk://poll]("vote"))" },
        { "a link without href leads nowhere", "<a>x</a>", R"(a("x"))" },
        { "four breaks between words make one empty line", "one<br/><br/><br/><br/>two", R"("one" / / "two")" },
        { "newlines in the text break lines", "one\ntwo", R"("one" / "two")" },
        { "an image stands on a line of its own; the break after it adds nothing", R"(<img src="a.png"/><br/>word)",
            R"(/ img.inlineImage[a.png 90x90] / "word")" },
        { "an image in bold is placed at the bold element's end", R"(<b>bold<img src="a.png"/></b> after)",
            R"(b("bold" / img.inlineImage[a.png 90x90] /) " after")" },
        { "images in a colour wait for the enclosing element",
            R"(<div><color color="#00ff00">g<img src="a.png"/></color>z</div>)",
            R"(div(span{text(default)}("g") / img.inlineImage[a.png 90x90] / "z"))" },
        { "an image without src has no address", "<img/>", R"(/ img.inlineImage[ 90x90] /)" },
        { "the class of an image is always inlineImage", R"(<img class="big" src="a.png"/>)", R"(/ img.inlineImage[a.png 90x90] /)" },
        { "image sizes from the markup", R"(<img src="a.png" width="40" height="30.5px"/>)", R"(/ img.inlineImage[a.png 40x30.5] /)" },
        { "an image wider than the screen keeps its shape", R"(<img src="w.png" width="1000" height="500"/>)",
            R"(/ img.inlineImage[w.png 300x150] /)" },
        { "an image taller than the screen keeps its shape", R"(<img src="t.png" width="100" height="2000"/>)",
            R"(/ img.inlineImage[t.png 24x480] /)" },
        { "a smiley wider than the screen less 20 is capped, its height kept",
            R"(<cqimg src="bundle://Smilies.bundle/s.gif" width="400" height="20"/>)", R"(img[bundle://Smilies.bundle/s.gif 300x20])" },
        { "a smiley without size takes the picture's own", R"(<cqimg class="smile" src="bundle://Smilies.bundle/s.gif"/>)",
            R"(img.smile[bundle://Smilies.bundle/s.gif 0x0])" },
        { "bare addresses are linked", "see http://a.example/x now",
            R"("see " a[http://a.example/x]("http://a.example/x") " now")" },
        { "an address at the end is linked to the end", "go http://a.example", R"("go " a[http://a.example]("http://a.example"))" },
        { "the scheme in capitals is linked too", "HTTP://UP.example", R"(a[HTTP://UP.example]("HTTP://UP.example"))" },
        { "secure addresses stay text", "https://s.example/", R"("https://s.example/")" },
        { "no link inside a link", R"(<a href="http://b.example">http://c.example</a>)", R"(a[http://b.example]("http://c.example"))" },
        { "nbsp is a plain space", "a&nbsp;b", R"("a b")" },
        { "named entities are their characters", "caf&eacute; &hellip; it&rsquo;s &amp; &lt;b&gt;",
            "\"caf\xC3\xA9 \xE2\x80\xA6 it\xE2\x80\x99s & <b>\"" },
        { "unknown entities and a bare ampersand show as written", "&bogus; Tom & Jerry &#0;",
            "\"&bogus; Tom & Jerry \xEF\xBF\xBD\"" },
        { "entities in attributes", R"(<a href="/t?a=1&amp;b=2&eacute;">x</a>)", "a[/t?a=1&b=2\xC3\xA9](\"x\")" },
        { "an unknown element keeps the element around it open", "<b>bold <u>under</u> still bold</b> plain",
            R"(b("bold " "under" " still bold") " plain")" },
        { "an end tag of no open element is dropped", "</i>one</b> two", R"("one two")" },
        { "crossed end tags close what is inside", "<b>a<i>b</b>c</i>", R"(b("a" i("b")) "c")" },
        { "truncated markup keeps its text", "<b>bold and <i>more", R"(b("bold and " i("more")))" },
        { "a tag never closed is text", "a <b x", R"("a <b x")" },
        { "a lone less-than is text", "a < b <3", R"("a < b <3")" },
        { "the wrapper cannot be closed from inside", "x</x>y<x>z</x>", R"("xy" "z")" },
        { "unquoted and bare attributes", "<div class=quoted2 hidden>q</div>", R"(div.quoted2("q"))" },
        { "HTML line breaks without a slash", "a<br>b", R"("a" / "b")" },
        { "comments go, CDATA is text", "a<!-- hidden -->b<![CDATA[<c>]]>", R"("ab<c>")" },
        { "bytes that are not UTF-8 become replacement characters", "a\xFF" "b\x01", "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"" },
    };
    // SCOPED_TRACE labels any failure with the case's name, and EXPECT_EQ lets the remaining cases
    // run after one fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dump(c.html), c.tree);
    }
}

// The two settings are independent. With line-break parsing off, the newline stays inside the text
// run. With URL parsing off, the address stays plain text.
TEST_F(LKStyledTextParserTest, LineBreaksAndLinksFollowTheSettings)
{
    EXPECT_EQ(dump("one\ntwo http://a.example", false, true), "\"one\ntwo \" a[http://a.example](\"http://a.example\")");
    EXPECT_EQ(dump("one\ntwo http://a.example", false, false), "\"one\ntwo http://a.example\"");
    EXPECT_EQ(dump("one\ntwo http://a.example", true, false), R"("one" / "two http://a.example")");
}

// Only the six-digit #rrggbb form gives the color element a style. The three-digit form and a
// color element with no attribute both leave the style empty. The three elements are reached as
// the root node and its following siblings.
TEST_F(LKStyledTextParserTest, AColourNeedsTheLongHexadecimalForm)
{
    LKStyledTextParser parser;
    parser.parseXHTML(R"(<color color="#ff0000">red</color><color color="#f00">short</color><color>none</color>)");
    const auto* red = static_cast<const kit::StyledElement*>(parser.rootNode());
    ASSERT_TRUE(red->style());
    // The style's first text element carries the parsed colour, here pure red from #ff0000.
    EXPECT_EQ(red->style()->first<kit::TextElement>()->color, kit::Color::red());
    const auto* shortForm = static_cast<const kit::StyledElement*>(red->nextSibling());
    EXPECT_FALSE(shortForm->style());
    EXPECT_FALSE(static_cast<const kit::StyledElement*>(shortForm->nextSibling())->style());
}

// An image whose address has a "tmb" entry in the map shows the thumbnail and keeps the full
// address ("of ...") for a tap. An image missing from the map, or mapped without "tmb", shows its
// own address and names it as the full image too. Every inline image carries the seed.
TEST_F(LKStyledTextParserTest, ThumbnailsFromTheImageMapKeepTheFullImageForTheTap)
{
    LKStyledTextParser parser;
    parser.setSeed(7);
    // The JSON parse result is dereferenced directly, so the test relies on this literal parsing.
    parser.setCQImages(*kit::Json::parse(R"([{"img": "http://f/full.jpg", "tmb": "http://f/tmb.jpg"}, {"img": "http://f/bare.jpg"}])"));
    parser.parseXHTML(R"(<img src="http://f/full.jpg"/><img src="http://f/other.jpg"/><img src="http://f/bare.jpg"/>)");
    EXPECT_EQ(kit::StyledTree::describe(parser.rootNode()),
        "/ img.inlineImage[http://f/tmb.jpg 90x90 of http://f/full.jpg seed 7]"
        " img.inlineImage[http://f/other.jpg 90x90 of http://f/other.jpg seed 7]"
        " img.inlineImage[http://f/bare.jpg 90x90 of http://f/bare.jpg seed 7] /");

    // Without an image map, the inline image has no "of" part. The cqimg smiley is neither an
    // inlineImage nor given the seed.
    LKStyledTextParser unmapped;
    unmapped.setSeed(7);
    unmapped.parseXHTML(R"(<img src="http://f/full.jpg"/><cqimg src="bundle://Smilies.bundle/s.gif"/>)");
    EXPECT_EQ(kit::StyledTree::describe(unmapped.rootNode()),
        "/ img.inlineImage[http://f/full.jpg 90x90 seed 7] / img[bundle://Smilies.bundle/s.gif 0x0]");
}

TEST_F(LKStyledTextParserTest, OnTheTabletImagesStartInALargerBox)
{
    // On the tablet idiom the default image box doubles from 90x90 to 180x180. TearDown's reset
    // undoes this idiom change.
    kit::Device::current().idiom = kit::Idiom::Tablet;
    EXPECT_EQ(dump(R"(<img src="a.png"/>)"), R"(/ img.inlineImage[a.png 180x180] /)");
}

TEST_F(LKStyledTextParserTest, OnlyWebLinksThatLeaveTheForumGoThroughTheAffiliateService)
{
    const std::string forum = "https://www.forum.example.com";
    const std::string host = "api.affiliate.example";
    struct Case {
        const char* what;
        std::string href, subID, key, forumURL;
        std::string expected;
    };
    // Expected click address for the first case. Key, target and forum address are each
    // percent-encoded, so "K&x" becomes "K%26x" and the target's :/?= are escaped.
    const std::string click = "https://api.affiliate.example/api/click?key=K%26x&out=http%3A%2F%2Fother.example%2Fp%3Fq%3D1"
                              "&subId=S&loc=https%3A%2F%2Fwww.forum.example.com";
    const Case cases[] = {
        { "another site", "http://other.example/p?q=1", "S", "K&x", forum, click },
        { "another site, secure", "https://other.example/", "S", "K", forum,
            "https://api.affiliate.example/api/click?key=K&out=https%3A%2F%2Fother.example%2F&subId=S&loc=https%3A%2F%2Fwww.forum.example.com" },
        { "the forum itself", "http://forum.example.com/t/1", "S", "K", forum, "http://forum.example.com/t/1" },
        { "the forum in capitals", "https://WWW.Forum.Example.com/t/1", "S", "K", forum, "https://WWW.Forum.Example.com/t/1" },
        { "a relative link", "/showthread.php?t=1", "S", "K", forum, "/showthread.php?t=1" },
        { "mail", "mailto:a@other.example", "S", "K", forum, "mailto:a@other.example" },
        { "a route", "lk://profile/5", "S", "K", forum, "lk://profile/5" },
        { "no sub-id", "http://other.example/", "", "K", forum, "http://other.example/" },
        { "no key", "http://other.example/", "S", "", forum, "http://other.example/" },
        { "no forum address", "http://other.example/", "S", "K", "", "http://other.example/" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LKStyledTextParser::rewriteLink(c.href, c.subID, c.key, c.forumURL, host), c.expected);
    }

    // The service's host is a build setting; a build without one leaves
    // every link as written.
    for (const bool configured : { false, true }) {
        // The loop runs once without the host variable and once with it, so both outcomes are
        // checked from one parse setup.
        SCOPED_TRACE(configured ? "with CQ_AFFILIATE_HOST" : "without CQ_AFFILIATE_HOST");
        if (configured) {
            ::setenv("CQ_AFFILIATE_HOST", host.c_str(), 1);
        } else {
            ::unsetenv("CQ_AFFILIATE_HOST");
        }
        // Reset so the parser created next sees the environment variable just set or removed.
        cq::BuildSettings::reset();
        LKStyledTextParser parser;
        parser.setViglinkSubID("S");
        parser.setViglinkAPIKey("K&x");
        parser.setForumURL(forum);
        parser.parseXHTML(R"(<a href="http://other.example/p?q=1">x</a>)");
        // The root node is the single link element, and its URL is the click address only when the
        // host is configured.
        EXPECT_EQ(static_cast<const kit::StyledElement*>(parser.rootNode())->URL(), configured ? click : "http://other.example/p?q=1");
    }
    ::unsetenv("CQ_AFFILIATE_HOST");
    // Clear the variable and reset again, so later tests start without an affiliate host.
    cq::BuildSettings::reset();
}

TEST_F(LKStyledTextParserTest, AnEmptyBodyGivesNoText)
{
    // An empty body, or one holding only a comment, gives no text, but a single space still gives
    // a text object.
    EXPECT_FALSE(cq::LKStyledText::textFromXHTML(""));
    EXPECT_FALSE(cq::LKStyledText::textFromXHTML("<!-- nothing -->"));
    EXPECT_TRUE(cq::LKStyledText::textFromXHTML(" "));
}

// wrap puts the body inside an <x> root element, lower-cases element names but keeps attribute
// names as written, and quotes attribute values with " escaped as &quot;. Of repeated attributes
// it keeps the first, and it gives a bare attribute an empty value. It closes elements left open
// at the end, keeps a second <p> nested in the first, escapes ]]> in text, keeps only the name
// before a colon, and self-closes img and cqimg.
TEST_F(LKStyledTextParserTest, TheRepairedDocumentIsWellFormed)
{
    struct Case {
        const char* body;
        const char* document;
    };
    const Case cases[] = {
        { "", "<x></x>" },
        { "<IMG SRC=a.png alt='say \"hi\"'>", R"(<x><img SRC="a.png" alt="say &quot;hi&quot;"/></x>)" },
        { "<a href=x href=y onclick>t", R"(<x><a href="x" onclick="">t</a></x>)" },
        { "<p>a<p>b</p>c", "<x><p>a<p>b</p>c</p></x>" },
        { "a]]>b", "<x>a]]&gt;b</x>" },
        { "<o:p>x</o:p>", "<x><o>x</o></x>" },
        { "<cqimg src=s.gif>after", R"(<x><cqimg src="s.gif"/>after</x>)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(cq::MarkupRepair::wrap(c.body), c.document);
    }
}

TEST_F(LKStyledTextParserTest, DeepNestingIsCutWithoutLosingText)
{
    std::string html;
    // One thousand nested bold elements, far beyond the repair's depth limit, with the text at the
    // innermost level.
    for (int i = 0; i < 1000; ++i) html += "<b>";
    html += "deep";
    LKStyledTextParser parser;
    parser.parseXHTML(html);
    // takeTree moves the built tree out of the parser so its nodes can be counted and its text
    // collected.
    auto tree = parser.takeTree();
    EXPECT_EQ(tree.nodeCount(), cq::MarkupRepair::kMaxDepth + 1);
    std::string text;
    tree.first()->appendText(text);
    EXPECT_EQ(text, "deep");
}

TEST(URLEncodingTest, EscapesEveryByteButTheUnreservedCharacters)
{
    // Letters, digits and - . _ ~ are kept. Every other byte becomes %XX with upper-case hex,
    // including each byte of a UTF-8 sequence, so é becomes %C3%A9.
    EXPECT_EQ(cq::urlEncodeUsingEncoding("a b&c/\xC3\xA9~", cq::StringEncoding::UTF8), "a%20b%26c%2F%C3%A9~");
    EXPECT_EQ(cq::urlEncodeUsingEncoding("!*'\"();:@&=+$,/?%#[] -._~", cq::StringEncoding::UTF8),
        "%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20-._~");
    // In ISO Latin-1, é is the single byte E9, while the euro sign has no Latin-1 form, becomes
    // "?", and so encodes as %3F.
    EXPECT_EQ(cq::urlEncodeUsingEncoding("\xC3\xA9\xE2\x82\xAC", cq::StringEncoding::ISOLatin1), "%E9%3F");
}

}
