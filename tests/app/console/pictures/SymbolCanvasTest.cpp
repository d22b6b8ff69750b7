/*
 * Checks how pictures become terminal text: fit() chooses a grid of character cells that keeps the
 * picture's seen proportions within a column and row limit, and draw() returns one TextLine per
 * row of that grid. The helpers build two-colour test images through the same PNG decoding path
 * real pictures take. The tests compare cell colours between the left and right (or top and
 * bottom) of the picture, and symbol brightness when colours are off.
 */
#include "console/pictures/SymbolCanvas.h"

#include "kit/image/Image.h"

#include "PngWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using console::PictureColours;
using console::SymbolCanvas;

// `width` x `height`, the left half `left` and the right half `right` (0xRRGGBB).
kit::Image halves(int width, int height, unsigned left, unsigned right)
{
    // Pixels go in row-major RGBA, four bytes each with full alpha; x < width / 2 picks the left
    // colour, so an odd width gives its middle column to the right half.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned c = x < width / 2 ? left : right;
            rgba.insert(rgba.end(), { std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 255 });
        }
    }
    // Encoding to PNG and decoding back sends the picture through kit::Image::decode, the path a
    // downloaded picture takes.
    const std::string png = sample::PngWriter::encode(width, height, rgba);
    auto image = kit::Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    EXPECT_TRUE(image);
    return *image;
}

// Positive when red outweighs blue, negative when blue leads; green is left out because both test
// colours carry the same small green.
double redness(const kit::Color& c)
{
    return c.r - c.b;
}

TEST(SymbolCanvasTest, FittingKeepsWhatIsSeenWithinTheCells)
{
    struct Case {
        int width, height, columns, rows;
        SymbolCanvas::Size size;
    };
    // The expected sizes agree with a cell about twice as tall as wide: 4000 by 3000 filling 40
    // rows gives 4000 / 3000 × 40 × 2 ≈ 106.7, so 107 columns; 1000 by 100 filling 80 columns
    // gives 80 × 100 / 1000 / 2 = 4 rows.
    const Case cases[] = {
        { 4000, 3000, 120, 40, { 107, 40 } }, // a camera photo fills the height
        { 1000, 100, 80, 24, { 80, 4 } },     // a banner fills the width
        { 300, 400, 80, 24, { 36, 24 } },     // a portrait
        { 1, 1000, 80, 24, { 1, 24 } },       // a needle keeps a column
        { 0, 10, 80, 24, { 0, 0 } },          // nothing to draw
        { 10, 10, 0, 24, { 0, 0 } },          // no room
    };
    for (const auto& c : cases)
        EXPECT_EQ(SymbolCanvas::fit(c.width, c.height, c.columns, c.rows), c.size) << c.width << "x" << c.height;
}

TEST(SymbolCanvasTest, APictureBecomesRowsOfSymbolsInItsColours)
{
    const auto image = halves(400, 200, 0xE01010, 0x1010E0);
    const auto size = SymbolCanvas::fit(400, 200, 40, 30);
    // The row count must equal fit() for the same limits, so draw() lays out the same grid that
    // fit() reports.
    const auto lines = SymbolCanvas::draw(image, 40, 30, PictureColours::Palette);
    ASSERT_EQ(static_cast<int>(lines.size()), size.rows);
    for (const auto& line : lines) {
        EXPECT_EQ(line.width(), size.columns);
        // The first span starts at the left edge and the last span ends at the right, so their
        // backgrounds sample the two halves.
        const auto& first = line.spans().front().attr;
        const auto& last = line.spans().back().attr;
        ASSERT_TRUE(first.background && last.background);
        EXPECT_GT(redness(*first.background), 0.5) << "the left is red";
        EXPECT_LT(redness(*last.background), -0.5) << "the right is blue";
    }
}

TEST(SymbolCanvasTest, APictureLyingOnItsSideIsDrawnUpright)
{
    // Stored tall, seen wide: the canvas has the seen proportions, and the
    // stored left half (red) is seen at the top.
    const auto image = halves(100, 200, 0xE01010, 0x1010E0).withOrientation(kit::ImageOrientation::Right);
    const auto lines = SymbolCanvas::draw(image, 40, 30, PictureColours::Direct);
    // The orientation turns the stored 100 by 200 into a seen 200 by 100, so the row count is
    // taken from fit() with the sizes swapped.
    ASSERT_EQ(static_cast<int>(lines.size()), SymbolCanvas::fit(200, 100, 40, 30).rows);
    EXPECT_EQ(lines.front().width(), 40);
    EXPECT_GT(redness(*lines.front().spans().front().attr.background), 0.5);
    EXPECT_LT(redness(*lines.back().spans().front().attr.background), -0.5);
}

TEST(SymbolCanvasTest, WithoutColoursTheSymbolsAloneDrawThePicture)
{
    // Black on the left, white on the right, with colour turned off, so only the choice of symbol
    // can show the halves apart.
    const auto lines = SymbolCanvas::draw(halves(200, 100, 0x000000, 0xFFFFFF), 20, 10, PictureColours::None);
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        for (const auto& span : line.spans()) {
            EXPECT_FALSE(span.attr.colour);
            EXPECT_FALSE(span.attr.background);
        }
        // Dark on the left, lit on the right.
        const std::string text = line.plain();
        // A blank is the darkest symbol, so the black half must start with one and the white half
        // must end without one.
        EXPECT_EQ(text.front(), ' ') << text;
        EXPECT_NE(text.back(), ' ') << text;
    }
}

}
