/*
 * Checks StyledTextLines, which lays styled text out in terminal columns. lines wraps text to a
 * width, numbers links through the callback, boxes quotes and turns pictures into one-line
 * placeholders. layOut also sets aside boxes of rows for pictures when Pictures says they are
 * drawn, and pictureCells chooses each box's size. The fixture installs a global style sheet whose
 * quoted0 and searched styles give the quote frame and the red span, and clears it afterwards.
 */
#include "console/pictures/SymbolCanvas.h"
#include "console/text/StyledTextLines.h"

#include "styledtext/LKStyledText.h"

#include "kit/base/Device.h"
#include "kit/ui/StyleSheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class StyledTextLinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::Device::resetCurrent();
        auto sheet = std::make_shared<kit::StyleSheet>();
        // quoted0 has padding, a rounded shape, a fill and a border; the quote test expects it
        // drawn as a frame of box characters.
        sheet->setStyle("quoted0", kit::Style::of({ kit::BoxElement::withPadding({ 5, 13, 5, 13 }), kit::ShapeElement::rounded(6),
                                       kit::SolidFillElement { kit::Color::white() }, kit::BorderElement { kit::Color::gray(), 1 } }));
        kit::TextElement red;
        red.color = kit::Color::red();
        // searched sets only the text colour, which the colour test checks is carried into its
        // span.
        sheet->setStyle("searched", kit::Style::of({ red }));
        kit::StyleSheet::setGlobal(sheet);
    }
    void TearDown() override { kit::StyleSheet::setGlobal(nullptr); }

    // The text's lines at `width` columns, links numbered from 1.
    Lines render(const std::string& html, int width)
    {
        // Both the text and its lines are kept in the fixture, so tests can inspect spans and
        // widths after render returns.
        text = cq::LKStyledText::textFromXHTML(html, true, true, 5, {}, {}, {}, {});
        int next = 0;
        // The callback gives each link the next number from 1, in the order lines asks for them.
        lines = console::StyledTextLines::lines(text->rootNode(), width, [&](const kit::StyledNode&) { return ++next; });
        Lines out;
        for (const auto& l : lines) out.push_back(l.plain());
        return out;
    }

    std::shared_ptr<cq::LKStyledText> text;
    std::vector<console::TextLine> lines;
};

TEST_F(StyledTextLinesTest, TextWrapsAtTheColumnsWithLinksNumbered)
{
    // At 24 columns the first line fills exactly 24 with its [1]; the bare address is treated as a
    // link too and gets [2].
    EXPECT_EQ(render(R"(Hello <b>bold</b> and <a href="http://x.example/">a link</a> to follow http://y.example now)", 24),
        (Lines { "Hello bold and a link[1]", "to follow", "http://y.example[2] now" }));
    // The span indexes follow the runs: Hello, bold, and, the link, then its number.
    EXPECT_TRUE(lines[0].spans()[1].attr.bold);
    EXPECT_TRUE(lines[0].spans()[3].attr.underline);
    EXPECT_FALSE(lines[0].spans()[4].attr.underline) << "the number is not part of the link";
}

// A box edge: the corners and `inner` rules between them.
std::string edge(const char* left, int inner, const char* right)
{
    // Each rule is one character of several bytes, so inner counts columns, not bytes.
    std::string s = left;
    for (int i = 0; i < inner; ++i) s += "\xE2\x94\x80";
    return s + right;
}

TEST_F(StyledTextLinesTest, QuotesAreBoxedAndIndented)
{
    const std::string bar = "\xE2\x94\x82";
    const char* topLeft = "\xE2\x94\x8C";
    const char* topRight = "\xE2\x94\x90";
    const char* bottomLeft = "\xE2\x94\x94";
    const char* bottomRight = "\xE2\x94\x98";
    // The outer frame takes 2 of the 30 columns, leaving 28 rules. The nested quote sits one bar
    // and one space in on each side, leaving 26 columns for its frame and 24 rules.
    EXPECT_EQ(render(R"(<div class="quoted0">Originally posted by Ann<div class="quoted0">inner words</div></div>after)", 30),
        (Lines {
            edge(topLeft, 28, topRight),
            bar + " Originally posted by Ann   " + bar,
            bar + " " + edge(topLeft, 24, topRight) + " " + bar,
            bar + " " + bar + " inner words            " + bar + " " + bar,
            bar + " " + edge(bottomLeft, 24, bottomRight) + " " + bar,
            edge(bottomLeft, 28, bottomRight),
            "after",
        }));
    // width counts columns, not bytes, so every framed line measures 30 though its box characters
    // take several bytes each.
    for (const auto& line : lines) EXPECT_EQ(line.width(), line.plain() == "after" ? 5 : 30);
}

TEST_F(StyledTextLinesTest, PicturesAreOneLinePlaceholders)
{
    // The picture without alt is named by its file with the query dropped, the one with alt by its
    // alt text, and the smiley by its name alone, with no number.
    EXPECT_EQ(render(R"(Look <img src="http://f.example/pics/kitten.jpg?s=1"/><img src="http://f.example/a.png" alt="A cat"/>)"
                     R"(<cqimg src="bundle://Smilies.bundle/smile.gif"/> done)",
                  50),
        (Lines { "Look", "[image: kitten.jpg][1] [image: A cat][2]", "[smile] done" }));
    // A thumbnail is named after its full picture.
    const kit::Value images(kit::Array { kit::Dictionary { { "img", "http://f.example/pics/harbour.png" }, { "tmb", "http://f.example/image.php?w=90" } } });
    // The images value pairs a full picture with its thumbnail, and the placeholder shows the full
    // picture's file name.
    text = cq::LKStyledText::textFromXHTML(R"(<img src="http://f.example/pics/harbour.png"/>)", true, true, 5, images, {}, {}, {});
    lines = console::StyledTextLines::lines(text->rootNode(), 50, [](const kit::StyledNode&) { return 1; });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].plain(), "[image: harbour.png][1]");
    // Wider than the line: cut, never past it.
    EXPECT_EQ(render(R"(<img src="http://f.example/a-very-long-picture-name-indeed.jpg"/>)", 20),
        (Lines { "[image: a-very-long-" }));
}

// What the presenter gives a 320-point window of `columns` columns, whose
// body shows `viewport` lines.
console::StyledTextLines::Pictures drawnIn(int columns, int viewport)
{
    console::StyledTextLines::Pictures pictures;
    pictures.drawn = true;
    // Five columns are taken off before dividing the 320 points; 80 columns give 320 / 75, about
    // 4.27 points a column.
    pictures.pointsPerColumn = 320.0 / (columns - 5);
    // With integer division, 18 lines give 24 / 3 - 1 = 7 and 34 lines give 40 / 3 - 1 = 12.
    pictures.maxRows = (viewport + 6) / 3 - 1;
    return pictures;
}

TEST_F(StyledTextLinesTest, APictureTakesABoxOfRowsWithItsNumberAndNameUnderItAndTheTextBelow)
{
    struct Case {
        int columns;
        int viewport;
        int boxColumns;
        int boxRows;
    };
    // 320 x 200 points (300 x 187.5 within the phone's screen): a third of
    // the window at most, and no more than its pixels fill (8 x 16 a cell),
    // its shape kept.
    const Case cases[] = { { 80, 18, 22, 7 }, { 120, 34, 35, 11 } };
    for (const auto& c : cases) {
        text = cq::LKStyledText::textFromXHTML(
            R"(Mine:<br/><img src="http://f.example/pics/sunset.png" width="320" height="200"/><br/>From the harbour wall.)", true, true, 5, {}, {}, {}, {});
        int next = 0;
        const int width = c.columns - 8;
        const auto laid = console::StyledTextLines::layOut(text->rootNode(), width, [&](const kit::StyledNode&) { return ++next; }, drawnIn(c.columns, c.viewport));
        ASSERT_EQ(laid.boxes.size(), 1u) << c.columns;
        const auto& box = laid.boxes[0];
        // On lines of its own, set apart from the text before it.
        const auto lineOf = [&](int i) { return laid.lines[static_cast<std::size_t>(i)].plain(); };
        EXPECT_EQ(box.line, 2) << c.columns;
        EXPECT_EQ(lineOf(0), "Mine:");
        EXPECT_EQ(lineOf(1), "");
        EXPECT_EQ(box.column, 0) << c.columns;
        EXPECT_EQ(box.columns, c.boxColumns) << c.columns;
        EXPECT_EQ(box.rows, c.boxRows) << c.columns;
        // Below the box come its caption row and then the closing text, with no blank line, so
        // there are box.line + rows + 2 lines.
        ASSERT_EQ(static_cast<int>(laid.lines.size()), box.line + c.boxRows + 2) << c.columns;
        // Until it is drawn the box holds the picture's name.
        bool named = false;
        for (int r = box.line; r < box.line + c.boxRows; ++r) {
            // Every box row is padded to exactly the box's columns.
            EXPECT_EQ(laid.lines[static_cast<std::size_t>(r)].width(), c.boxColumns) << c.columns << " row " << r;
            named = named || lineOf(r).find("sunset.png") != std::string::npos;
        }
        EXPECT_TRUE(named) << c.columns;
        // The caption carries the link number from the callback, here 1, the only link.
        EXPECT_EQ(lineOf(box.line + c.boxRows), "[1] sunset.png") << c.columns;
        EXPECT_EQ(laid.lines.back().plain(), "From the harbour wall.") << c.columns;
    }
}

TEST_F(StyledTextLinesTest, SmileysAndPicturesTooSmallForSymbolsStayWords)
{
    const auto pictures = drawnIn(80, 18);
    // render uses lines without Pictures, so even a 60 by 60 smiley is its name.
    EXPECT_EQ(render(R"(<cqimg src="bundle://Smilies.bundle/smile.gif" width="60" height="60"/> hi)", 50), (Lines { "[smile] hi" }));
    text = cq::LKStyledText::textFromXHTML(R"(<img src="http://f.example/dot.png" width="24" height="24"/> tiny)", true, true, 5, {}, {}, {}, {});
    // With drawing on, a 24-point picture still gets no box, only its placeholder, and the text
    // after it goes on a second line.
    const auto laid = console::StyledTextLines::layOut(text->rootNode(), 50, [](const kit::StyledNode&) { return 1; }, pictures);
    EXPECT_TRUE(laid.boxes.empty());
    ASSERT_EQ(laid.lines.size(), 2u);
    EXPECT_EQ(laid.lines[0].plain(), "[image: dot.png][1]");

    struct Case {
        const char* what;
        kit::Size size;
        double room;
        std::optional<console::StyledTextLines::Cells> cells;
    };
    // 64 by 48 pixels at 8 by 16 a cell fill 8 columns and 3 rows; a side of zero gives no box,
    // and 30 by 30 is under 4 columns wide, so it gets none either.
    const Case cases[] = {
        { "fitted to the text's width, the box no wider than the picture", { 320, 200 }, 12, console::StyledTextLines::Cells { 10, 3 } },
        { "no larger than its pixels fill", { 64, 48 }, 70, console::StyledTextLines::Cells { 8, 3 } },
        { "a side left to the picture", { 320, 0 }, 70, std::nullopt },
        { "under 4 x 2 cells", { 30, 30 }, 70, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(console::StyledTextLines::pictureCells(c.size, c.room, pictures), c.cells) << c.what;
    auto named = pictures;
    named.drawn = false;
    // With drawn false no size is given, whatever the picture.
    EXPECT_FALSE(console::StyledTextLines::pictureCells({ 320, 200 }, 70, named)) << "pictures turned off";
}

// The box a picture gets is the cells it is drawn in: no empty row under
// it or column beside it, whatever its shape and the terminal's cells.
TEST_F(StyledTextLinesTest, APicturesBoxIsTheCellsItIsDrawnIn)
{
    // Sizes that get no box are skipped; every other box must come back unchanged from
    // SymbolCanvas::fit with the same ratio and stay within room and maxRows.
    for (const double ratio : { 2.0, 13.0 / 6, 18.0 / 9, 17.0 / 8 }) {
        for (const kit::Size size : { kit::Size { 1600, 1200 }, { 400, 300 }, { 1000, 1000 }, { 320, 50 }, { 300, 1200 }, { 333, 200 } }) {
            for (const int maxRows : { 6, 7, 11, 12 }) {
                for (const double room : { 76.0, 40.0, 17.0 }) {
                    auto pictures = drawnIn(80, 18);
                    pictures.cellWidth = 1;
                    pictures.cellHeight = 1;
                    pictures.cellRatio = ratio;
                    pictures.maxRows = maxRows;
                    const auto cells = console::StyledTextLines::pictureCells(size, room, pictures);
                    if (!cells)
                        continue;
                    const auto drawn = console::SymbolCanvas::fit(static_cast<int>(size.width), static_cast<int>(size.height), cells->columns, cells->rows, ratio);
                    EXPECT_EQ(drawn.columns, cells->columns) << size.width << "x" << size.height << " ratio " << ratio << " rows " << maxRows << " room " << room;
                    EXPECT_EQ(drawn.rows, cells->rows) << size.width << "x" << size.height << " ratio " << ratio << " rows " << maxRows << " room " << room;
                    EXPECT_LE(cells->columns, room);
                    EXPECT_LE(cells->rows, maxRows);
                }
            }
        }
    }
}

TEST_F(StyledTextLinesTest, ColoursAndStylesCarryOver)
{
    // The checks take spans 0, 2 and 4 as the three words; the color tag and the searched class
    // both give red.
    render(R"(<color color="#ff0000">red</color> <span class="searched">hit</span> <i>it</i>)", 40);
    ASSERT_EQ(lines.size(), 1u);
    const auto& spans = lines[0].spans();
    ASSERT_GE(spans.size(), 5u);
    EXPECT_EQ(spans[0].attr.colour, kit::Color::red());
    EXPECT_EQ(spans[2].attr.colour, kit::Color::red());
    EXPECT_TRUE(spans[4].attr.italic);
}

}
