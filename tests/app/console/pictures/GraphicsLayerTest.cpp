/*
 * Tests the layer that writes terminal graphics over curses' text, and the canvas that makes those
 * graphics. placements picks out the pictures whose every row is shown whole and unbroken. update
 * compares each frame's placements and coloured cell runs with what it last sent and writes only
 * the difference, between a cursor save and restore. forget marks the screen as cleared and
 * removeAll takes pictures away at the end. Kitty deletes its own pictures, while with sixels the
 * lines a departed picture covered come back as discard ranges for curses to write again.
 */
#include "console/pictures/GraphicsCanvas.h"
#include "console/pictures/GraphicsLayer.h"

#include "kit/image/Image.h"

#include "PngWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using console::GraphicsLayer;
using console::GraphicsPicture;
using console::PictureOutput;
using console::PicturePlacement;
using console::TextAttr;
using console::TextLine;
using console::TextSpan;

// The sequence is only a marker, so a test can find where it was written in update's output.
std::shared_ptr<const GraphicsPicture> pictureOf(int columns, int rows, std::string sequence = "<pic>")
{
    return std::make_shared<GraphicsPicture>(GraphicsPicture { std::move(sequence), columns, rows });
}

// Lines with the picture's rows at `column` from `line`, as the drawers mark them.
std::vector<TextLine> screenWith(const std::shared_ptr<const GraphicsPicture>& picture, int line, int column, int height = 10)
{
    // Each picture row replaces a whole line with "ab" and the picture's cells overlaid at column,
    // every cell marked with the picture and its row; rows past height are left out.
    std::vector<TextLine> lines(static_cast<std::size_t>(height), TextLine("text"));
    for (int row = 0; row < picture->rows && line + row < height; ++row) {
        TextLine placed("ab");
        TextAttr attr;
        attr.picture = picture;
        attr.pictureRow = row;
        TextLine cells;
        cells.append(std::string(static_cast<std::size_t>(picture->columns), ' '), attr);
        placed.overlay(column, cells);
        lines[static_cast<std::size_t>(line + row)] = placed;
    }
    return lines;
}

TEST(GraphicsLayerTest, OnlyAPictureShownWholeAndInPlaceIsDrawn)
{
    const auto picture = pictureOf(6, 3);
    struct Case {
        const char* what;
        std::vector<TextLine> lines;
        int height;
        int width;
        bool drawn;
    };
    // Slicing from column 5 drops the picture's first cell at column 4, so each remaining row
    // starts in the middle of the picture.
    auto cutLeft = screenWith(picture, 2, 4);
    for (auto& line : cutLeft)
        line = line.slice(5, 20);
    auto rowCovered = screenWith(picture, 2, 4);
    rowCovered[3].overlay(0, TextLine("an alert covering the middle row"));
    const Case cases[] = {
        { "on screen", screenWith(picture, 2, 4), 10, 80, true },
        { "its bottom row below the body", screenWith(picture, 8, 4), 10, 80, false },
        { "the body cut above its bottom row", screenWith(picture, 2, 4), 4, 80, false },
        { "wider than the window", screenWith(picture, 2, 4), 10, 9, false },
        { "cut on its left", cutLeft, 10, 80, false },
        { "a row written over", rowCovered, 10, 80, false },
    };
    for (const auto& c : cases) {
        const auto found = GraphicsLayer::placements(c.lines, c.height, c.width);
        EXPECT_EQ(found.size(), c.drawn ? 1u : 0u) << c.what;
        if (c.drawn && !found.empty()) {
            // A placement reports the line and column of the picture's top-left cell, where
            // screenWith put it.
            EXPECT_EQ(found[0].line, 2) << c.what;
            EXPECT_EQ(found[0].column, 4) << c.what;
        }
    }
}

TEST(GraphicsLayerTest, APictureIsSentOnceAndGoesWhenTheScreenChanges)
{
    const auto a = pictureOf(6, 3, "<A>");
    const auto b = pictureOf(6, 3, "<B>");
    const PicturePlacement aTop { a, 1, 0 };
    const PicturePlacement bBeside { b, 1, 10 };

    GraphicsLayer kitty(PictureOutput::Kitty);
    auto first = kitty.update({ aTop });
    EXPECT_EQ(first.sequence, "\x1b" "7\x1b[2;1H<A>\x1b" "8");
    EXPECT_TRUE(kitty.update({ aTop }).sequence.empty()) << "unchanged: nothing written";
    // The kitty deletion names the old top-left cell one-based, x=1 and y=2, and the new copy goes
    // to row 5; kitty leaves curses nothing to redraw.
    auto moved = kitty.update({ { a, 4, 0 } });
    EXPECT_NE(moved.sequence.find("\x1b_Ga=d,d=P,x=1,y=2\x1b\\"), std::string::npos) << "kitty removes its own";
    EXPECT_NE(moved.sequence.find("\x1b[5;1H<A>"), std::string::npos);
    EXPECT_TRUE(moved.discard.empty());
    // After forget, an empty update sends one delete-all rather than deleting each picture it had
    // sent.
    kitty.forget();
    EXPECT_EQ(kitty.update({}).sequence, "\x1b" "7\x1b_Ga=d,d=A\x1b\\\x1b" "8") << "after the screen was cleared";

    GraphicsLayer sixels(PictureOutput::Sixels);
    sixels.update({ aTop, bBeside });
    auto oneGone = sixels.update({ aTop });
    ASSERT_EQ(oneGone.discard.size(), 1u);
    EXPECT_EQ(oneGone.discard[0], std::make_pair(1, 3)) << "curses writes B's lines again";
    EXPECT_NE(oneGone.sequence.find("<A>"), std::string::npos) << "so A, on those lines, is drawn again";
    EXPECT_EQ(oneGone.sequence.find("_G"), std::string::npos);
    EXPECT_TRUE(sixels.removeAll().empty()) << "sixels leave with the screen";

    // removeAll gives kitty's bare delete-all, without the cursor save and restore that update
    // puts round its output.
    GraphicsLayer shownKitty(PictureOutput::Kitty);
    shownKitty.update({ aTop });
    EXPECT_EQ(shownKitty.removeAll(), "\x1b_Ga=d,d=A\x1b\\") << "kitty's pictures outlive the screen";
}

TEST(GraphicsLayerTest, APictureOnALineCursesWritesAgainIsDrawnAgainUnlessItLiesOverTheCells)
{
    // Curses sees blanks where a picture is: an erase to the line's end
    // from a cell it changed before the picture takes the picture's pixels.
    const auto a = pictureOf(6, 3, "<A>");
    const PicturePlacement aTop { a, 1, 4 };
    const auto run = GraphicsLayer::cellRun(6, 0, { { "\u2580", {} } });
    struct Case {
        PictureOutput output;
        std::vector<int> rewritten;
        bool pictureAgain;
        bool runAgain;
    };
    const Case cases[] = {
        { PictureOutput::Sixels, { 3 }, true, false },
        { PictureOutput::Iterm2, { 1, 2 }, true, false },
        { PictureOutput::Sixels, { 0, 4, 5 }, false, false },
        { PictureOutput::Sixels, { 6 }, false, true },
        { PictureOutput::Kitty, { 2, 6 }, false, true },
    };
    for (const auto& c : cases) {
        GraphicsLayer layer(c.output);
        layer.update({ aTop }, { run });
        // The third argument lists the lines curses wrote again since the last update.
        const auto again = layer.update({ aTop }, { run }, c.rewritten);
        EXPECT_EQ(again.sequence.find("<A>") != std::string::npos, c.pictureAgain) << static_cast<int>(c.output) << " " << c.rewritten.front();
        EXPECT_EQ(again.sequence.find(run.sequence) != std::string::npos, c.runAgain) << static_cast<int>(c.output) << " " << c.rewritten.front();
        EXPECT_TRUE(again.discard.empty());
    }
}

TEST(GraphicsLayerTest, CellsCursesCannotColourAreWrittenInThePaletteWhereTheyChange)
{
    TextAttr redOnBlue;
    redOnBlue.colour = kit::Color::rgb(255, 0, 0);
    redOnBlue.background = kit::Color::rgb(0, 0, 255);
    TextAttr clear;
    clear.background = kit::Color::clear();
    // Red 255, 0, 0 is palette number 16 + 36 * 5 = 196 and blue 0, 0, 255 is 16 + 5 = 21; the
    // clear background gives a plain reset, and each span ends with a reset.
    const auto run = GraphicsLayer::cellRun(2, 4, { { "\u2580\u2580", redOnBlue }, { " ", clear } });
    EXPECT_EQ(run.sequence, "\x1b[0;38;5;196;48;5;21m\u2580\u2580\x1b[0m \x1b[0m") << "the terminal's own colour where it is clear";

    GraphicsLayer sixels(PictureOutput::Sixels);
    EXPECT_EQ(sixels.update({}, { run }).sequence, "\x1b" "7\x1b[3;5H" + run.sequence + "\x1b" "8");
    EXPECT_TRUE(sixels.update({}, { run }).sequence.empty()) << "unchanged: curses leaves them be";
    // The same cells one line lower are written again at their new place.
    const auto moved = GraphicsLayer::cellRun(3, 4, { { "\u2580\u2580", redOnBlue } });
    EXPECT_NE(sixels.update({}, { moved }).sequence.find("\x1b[4;5H"), std::string::npos);

    // A picture that goes has curses write its lines afresh: runs on them come again.
    const auto a = pictureOf(6, 3, "<A>");
    sixels.update({ { a, 2, 20 } }, { moved });
    const auto gone = sixels.update({}, { moved });
    ASSERT_EQ(gone.discard.size(), 1u);
    EXPECT_NE(gone.sequence.find("\x1b[4;5H"), std::string::npos);
    // forget makes runs count as unsent too, not only pictures.
    sixels.forget();
    EXPECT_NE(sixels.update({}, { moved }).sequence.find("\x1b[4;5H"), std::string::npos) << "after the screen was cleared";
}

TEST(GraphicsCanvasTest, EachProtocolGetsItsOwnSequenceOverTheSymbolsCells)
{
    std::vector<std::uint8_t> rgba;
    // A 160 x 120 image, a 4:3 picture, in opaque pixels whose blue steps through 0 to 255.
    for (int i = 0; i < 160 * 120; ++i)
        rgba.insert(rgba.end(), { 200, 40, std::uint8_t(i % 256), 255 });
    const std::string png = sample::PngWriter::encode(160, 120, rgba);
    const auto decoded = kit::Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    ASSERT_TRUE(decoded);
    const kit::Image& image = *decoded;
    struct Case {
        PictureOutput output;
        const char* starts;
    };
    const Case cases[] = {
        { PictureOutput::Kitty, "\x1b_G" },
        { PictureOutput::Iterm2, "\x1b]1337;File=" },
        { PictureOutput::Sixels, "\x1bP" },
    };
    for (const auto& c : cases) {
        // At most 40 columns by 20 rows, with cells of 9 x 18 pixels.
        const auto picture = console::GraphicsCanvas::draw(image, 40, 20, { c.output, console::PictureColours::Direct, 9, 18 });
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->sequence.rfind(c.starts, 0), 0u) << static_cast<int>(c.output);
        // 4:3 in cells twice as tall as wide.
        EXPECT_EQ(picture->columns, 40);
        // 40 columns of 9 pixels are 360 pixels wide, so the picture is 270 pixels tall, which is
        // 15 rows of 18, inside the 20 allowed.
        EXPECT_EQ(picture->rows, 15);
    }
    // Symbols output has no graphics sequence, so draw gives nothing.
    EXPECT_FALSE(console::GraphicsCanvas::draw(image, 40, 20, { PictureOutput::Symbols, console::PictureColours::Direct }));
}

}
