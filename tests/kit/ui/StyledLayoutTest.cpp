/*
 * Tests StyledLayout, which lays a StyledTree of text, element, line-break and image nodes into
 * frames and lines, inside an optional width, with styles from a StyleSheet. Frames are spans of
 * node text, boxes around styled blocks that count their descendants, or images; each line names a
 * run of consecutive frames. The fixture builds nodes with tree.make and tree.append, nested under
 * a parent or at top level, and options() sets the width, a base font of size 10 and the sheet.
 * Each test lays out from tree.first().
 */
#include "ImageFixture.h"

#include "kit/ui/StyleSheet.h"
#include "kit/ui/StyledElement.h"
#include "kit/ui/StyledImageNode.h"
#include "kit/ui/StyledLayout.h"
#include "kit/ui/StyledTextNode.h"
#include "kit/ui/StyledTree.h"
#include "kit/ui/TextMeasurer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kit;

namespace {

// The default measurer at size 10: 5 points a character (5.5 bold), lines
// 12 points high with the baseline 9.5 down.
class StyledLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // nullptr restores the default measurer whose metrics the class comment gives.
        TextMeasurer::setShared(nullptr);
        // quoted0 puts content 6 in from the top and bottom (padding 5, border 1) and 14 from the
        // sides (13 and 1).
        sheet.setStyle("quoted0", Style::of({ BoxElement::withPadding({ 5, 13, 5, 13 }), ShapeElement::rounded(6),
                                      SolidFillElement { Color::white() }, BorderElement { Color::gray(), 1 } }));
        TextElement red;
        red.color = Color::red();
        red.font = Font::boldSystem(14);
        sheet.setStyle("searched", Style::of({ red }));
        // inlineImage puts the picture 6 in from its box edge: inset 5, border 1.
        sheet.setStyle("inlineImage", Style::of({ InsetElement { EdgeInsets::all(5) }, BorderElement { Color::gray(), 1 }, ContentElement {} }));
    }

    StyledLayout::Options options(double width)
    {
        StyledLayout::Options o;
        o.width = width;
        o.font = Font::system(10);
        o.styleSheet = &sheet;
        return o;
    }

    StyledTextNode* text(const char* s, StyledElement* parent = nullptr)
    {
        auto* node = tree.make<StyledTextNode>(s);
        tree.append(node, parent);
        return node;
    }
    StyledElement* element(StyledNode::Kind kind, std::string className = {}, StyledElement* parent = nullptr)
    {
        auto* node = tree.make<StyledElement>(kind, std::move(className));
        tree.append(node, parent);
        return node;
    }
    void lineBreak(StyledElement* parent = nullptr) { tree.append(tree.make<StyledNode>(StyledNode::Kind::LineBreak), parent); }

    // The text of each line, frames joined.
    static std::vector<std::string> lineTexts(const StyledLayout& layout)
    {
        std::vector<std::string> out;
        for (const auto& line : layout.lines()) {
            std::string s;
            for (std::uint32_t i = 0; i < line.frameCount; ++i) {
                const auto& f = layout.frames()[line.firstFrame + i];
                // Image frames show as "[img]", text frames as their span of the node's text.
                s += f.kind == StyledFrame::Kind::Image ? std::string("[img]") : std::string(layout.text(f));
            }
            out.push_back(s);
        }
        return out;
    }

    StyleSheet sheet;
    StyledTree tree;
};

using Lines = std::vector<std::string>;

TEST_F(StyledLayoutTest, TextWrapsAtBlanksAndCutsOnlyAWordWiderThanTheLine)
{
    // At 5 points a character, width 30 holds 6 characters: "aaa bbb" needs 35, so it breaks at
    // the blank, and the 12-letter word is cut into two pieces of 6. Five lines of 12 points give
    // height 60.
    text("aaa bbb cccccccccccc dd");
    StyledLayout layout(options(30));
    layout.layout(tree.first());
    EXPECT_EQ(lineTexts(layout), (Lines { "aaa", "bbb", "cccccc", "cccccc", "dd" }));
    EXPECT_DOUBLE_EQ(layout.height(), 60);
    // A frame is a span of its node's text, not a copy.
    const auto& first = layout.frames().front();
    EXPECT_EQ(first.offset, 0u);
    EXPECT_EQ(first.length, 3u);
    // Offset 4 skips the blank where the line broke.
    EXPECT_EQ(layout.frames()[1].offset, 4u);
}

TEST_F(StyledLayoutTest, WithoutAWidthNothingWraps)
{
    text("aaa bbb cccccccccccc dd");
    // Width 0 turns wrapping off.
    StyledLayout layout(options(0));
    layout.layout(tree.first());
    EXPECT_EQ(lineTexts(layout), (Lines { "aaa bbb cccccccccccc dd" }));
}

TEST_F(StyledLayoutTest, LineBreaksMakeEmptyLinesExceptAtTheStartOfABlock)
{
    lineBreak(); // absorbed: nothing comes before it
    text("a");
    // The first break ends the line of "a" and the second leaves an empty line.
    lineBreak();
    lineBreak();
    text("b");
    auto* quote = element(StyledNode::Kind::Block, "quoted0");
    // A break at the start of the block adds no empty line.
    lineBreak(quote);
    text("q", quote);
    lineBreak(); // right after the box: absorbed
    text("c");
    StyledLayout layout(options(100));
    layout.layout(tree.first());
    EXPECT_EQ(lineTexts(layout), (Lines { "a", "", "b", "q", "c" }));
}

TEST_F(StyledLayoutTest, ABlockWithAStyleIsABoxAroundItsInsetContent)
{
    text("before");
    auto* outer = element(StyledNode::Kind::Block, "quoted0");
    text("outer", outer);
    auto* inner = element(StyledNode::Kind::Block, "quoted0", outer);
    text("inner", inner);
    element(StyledNode::Kind::Block, "unstyled", outer);
    text("after");
    StyledLayout layout(options(200));
    layout.layout(tree.first());

    const auto& frames = layout.frames();
    // before, outer box, "outer", inner box, "inner", "after": the unstyled block makes no frame.
    ASSERT_EQ(frames.size(), 6u);
    // Padding 13 and border 1 at the sides, 5 and 1 above and below.
    EXPECT_EQ(frames[1].kind, StyledFrame::Kind::Box);
    EXPECT_EQ(describe(frames[1].bounds()), describe(Rect { 0, 12, 200, 6 + 12 + 6 + 12 + 6 + 6 }));
    EXPECT_EQ(frames[1].descendants, 3u);
    // The box origin plus insets (14, 6); five characters at 5 points make width 25.
    EXPECT_EQ(describe(frames[2].bounds()), describe(Rect { 14, 18, 25, 12 }));
    // The inner box is 14 in on each side, so 200 - 28 = 172 wide, and 6 + 12 + 6 = 24 high.
    EXPECT_EQ(describe(frames[3].bounds()), describe(Rect { 14, 30, 172, 24 }));
    EXPECT_EQ(describe(frames[4].bounds()), describe(Rect { 28, 36, 25, 12 }));
    EXPECT_EQ(describe(frames[5].bounds()), describe(Rect { 0, 60, 25, 12 }));
    EXPECT_EQ(frames[3].line, 2u);
    EXPECT_EQ(frames[3].endLine, 3u);
    EXPECT_EQ(layout.style(frames[1]), sheet.style("quoted0").get());
    // 12 for "before", 48 for the box, 12 for "after".
    EXPECT_DOUBLE_EQ(layout.height(), 72);
}

TEST_F(StyledLayoutTest, DeepQuotesInANarrowWidthStillLeaveRoomForText)
{
    StyledElement* parent = nullptr;
    // Each quoted0 level takes 28 of the width, and 20 levels would take 560 of 120; the test
    // checks only that the text stays inside and keeps at least 20 points.
    for (int i = 0; i < 20; ++i) parent = element(StyledNode::Kind::Block, "quoted0", parent);
    text("deep words here", parent);
    StyledLayout layout(options(120));
    layout.layout(tree.first());
    const auto& last = layout.frames().back();
    EXPECT_EQ(last.kind, StyledFrame::Kind::Text);
    EXPECT_LE(last.x + last.width, 120);
    EXPECT_GE(120 - 2 * last.x, 20);
}

TEST_F(StyledLayoutTest, ElementsSetTheFontAndColourOfTheirText)
{
    text("plain ");
    text("bold", element(StyledNode::Kind::Bold));
    text("it", element(StyledNode::Kind::Italic));
    auto* link = element(StyledNode::Kind::Link);
    link->setURL("http://x.example");
    text("link", link);
    text("hit", element(StyledNode::Kind::Inline, "searched"));
    auto* coloured = element(StyledNode::Kind::Inline);
    TextElement blue;
    blue.color = Color::blue();
    coloured->setStyle(Style::of({ blue }));
    text("blue", element(StyledNode::Kind::Bold, {}, coloured));

    StyledLayout layout(options(0));
    layout.layout(tree.first());
    const auto& f = layout.frames();
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(layout.font(f[0]), Font::system(10));
    EXPECT_EQ(layout.color(f[0]), Color::black());
    EXPECT_EQ(layout.font(f[1]), Font::boldSystem(10));
    EXPECT_TRUE(layout.font(f[2]).italic);
    EXPECT_EQ(layout.font(f[3]), Font::boldSystem(10));
    // A link is bold and takes the sheet's link colour.
    EXPECT_EQ(layout.color(f[3]), sheet.linkTextColor());
    EXPECT_EQ(layout.font(f[4]), Font::boldSystem(14));
    // The "searched" style sets both the font (bold 14) and the colour.
    EXPECT_EQ(layout.color(f[4]), Color::red());
    // Colour from the inline element's own style reaches text nested inside a Bold element within
    // it.
    EXPECT_EQ(layout.color(f[5]), Color::blue());
    // Mixed sizes share a baseline: the larger font's ascent sets the line.
    EXPECT_NEAR(f[0].y + 9.5, f[4].y + 14 * 0.95, 1e-4);
}

// Image tests use ImageFixture for its square picture, with their own sheet and tree.
class StyledLayoutImageTest : public ImageFixture {
protected:
    StyleSheet sheet;
    StyledTree tree;
};

TEST_F(StyledLayoutImageTest, PicturesSitInTheirStyledBoxWithinTheWidth)
{
    sheet.setStyle("inlineImage", Style::of({ InsetElement { EdgeInsets::all(5) }, BorderElement { Color::gray(), 1 }, ContentElement {} }));
    // 90 x 90 plus 6 on each side gives a 102-point box.
    auto* framed = tree.make<StyledImageNode>("http://x.example/a.png");
    framed->setClassName("inlineImage");
    framed->setWidth(90);
    framed->setHeight(90);
    auto* wide = tree.make<StyledImageNode>("http://x.example/b.png");
    // 400 wide at width 200 scales by half, to 200 x 50.
    wide->setWidth(400);
    wide->setHeight(100);
    // No size and no address; the picture comes from setImage.
    auto* natural = tree.make<StyledImageNode>();
    natural->setImage(square());
    tree.append(framed);
    tree.append(wide);
    tree.append(natural);

    StyledLayout::Options o;
    o.width = 200;
    o.font = Font::system(10);
    o.styleSheet = &sheet;
    StyledLayout layout(o);
    layout.layout(tree.first());
    const auto& f = layout.frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(describe(f[0].bounds()), describe(Rect { 0, 0, 102, 102 }));
    EXPECT_EQ(describe(layout.imageContent(f[0])), describe(Rect { 6, 6, 90, 90 }));
    // Too wide for what is left of the line: the next line, scaled to the width.
    EXPECT_EQ(describe(f[1].bounds()), describe(Rect { 0, 102, 200, 50 }));
    // A side of 0 takes the picture's own (4 x 4).
    EXPECT_EQ(describe(f[2].bounds()), describe(Rect { 0, 152, 4, 4 }));
    // Only the two nodes given by address are listed; the node holding a picture is not.
    EXPECT_EQ(layout.invalidImages(), (std::vector<StyledImageNode*> { framed, wide }));
}

TEST_F(StyledLayoutTest, HitTestingFindsTheTextAndTheLinkAroundIt)
{
    auto* quote = element(StyledNode::Kind::Block, "quoted0");
    text("see ", quote);
    auto* link = element(StyledNode::Kind::Link, {}, quote);
    link->setURL("http://x.example");
    auto* linked = text("here", link);
    StyledLayout layout(options(200));
    layout.layout(tree.first());

    // x = 14 inset + 20 for "see " + 3 lands inside "here"; y 10 is inside the first line, which
    // starts at 6.
    const StyledFrame* onLink = layout.hitTest({ 14 + 20 + 3, 10 });
    ASSERT_TRUE(onLink);
    EXPECT_EQ(onLink->node, linked);
    EXPECT_EQ(onLink->node->tappableAncestor(), link);
    // (5, 3) lies in the box's padding, outside any text, so the box frame is hit.
    const StyledFrame* onPadding = layout.hitTest({ 5, 3 });
    ASSERT_TRUE(onPadding);
    EXPECT_EQ(onPadding->kind, StyledFrame::Kind::Box);
    // Below all content nothing is hit and the result is null.
    EXPECT_FALSE(layout.hitTest({ 5, 300 }));

    // For a link element the frame is its text's frame; for a styled block it is the box.
    EXPECT_EQ(layout.frameForNode(*link)->node, linked);
    EXPECT_EQ(layout.frameForNode(*quote)->kind, StyledFrame::Kind::Box);
}

TEST_F(StyledLayoutTest, ASuffixFollowsTheElementInItsStyle)
{
    auto* link = element(StyledNode::Kind::Link);
    text("link", link);
    text(" after");
    auto o = options(0);
    // Non-links get an empty suffix and nothing is added; a link's "[1]" becomes a synthetic frame
    // in the link's bold font, placed right after it.
    o.suffix = [](const StyledElement& e) { return e.kind() == StyledNode::Kind::Link ? std::string("[1]") : std::string(); };
    StyledLayout layout(o);
    layout.layout(tree.first());
    EXPECT_EQ(lineTexts(layout), (Lines { "link[1] after" }));
    EXPECT_TRUE(layout.frames()[1].synthetic);
    EXPECT_EQ(layout.font(layout.frames()[1]), Font::boldSystem(10));
}

}
