/*
 * Turns a kit::Image into rows of Unicode block symbols through libchafa, one TextLine per row of
 * cells. fit works out the canvas size in cells from the pixels as seen and the cell ratio. draw
 * uses that size, shrinks and rights the image with uprightWithin, and builds a chafa symbol map
 * and canvas to render its RGBA pixels. It then reads back each cell's symbol and colours, merging
 * neighbouring cells of equal attributes into spans. The small wrappers below release the chafa
 * objects on every return path of draw.
 */
#include "console/pictures/SymbolCanvas.h"

#include "kit/base/Text.h"
#include "kit/image/Image.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <chafa.h>

namespace console {

namespace {

// Makes a chafa config on construction and unrefs it when draw returns, early or not.
struct CanvasConfig {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    ~CanvasConfig() { chafa_canvas_config_unref(config); }
};
struct SymbolMap {
    ChafaSymbolMap* map = chafa_symbol_map_new();
    ~SymbolMap() { chafa_symbol_map_unref(map); }
};
// Holds whatever chafa_canvas_new returned, which may be null, so the destructor checks before
// unref.
struct Canvas {
    ChafaCanvas* canvas;
    ~Canvas()
    {
        if (canvas)
            chafa_canvas_unref(canvas);
    }
};

// Maps colour levels to chafa canvas modes: Palette draws with 240 indexed colours, and Direct
// falls through to truecolour.
ChafaCanvasMode canvasMode(PictureColours colours)
{
    switch (colours) {
    case PictureColours::None:
        return CHAFA_CANVAS_MODE_FGBG;
    case PictureColours::Eight:
        return CHAFA_CANVAS_MODE_INDEXED_8;
    case PictureColours::Sixteen:
        return CHAFA_CANVAS_MODE_INDEXED_16;
    case PictureColours::Palette:
        return CHAFA_CANVAS_MODE_INDEXED_240;
    case PictureColours::Direct:
        break;
    }
    return CHAFA_CANVAS_MODE_TRUECOLOR;
}

// -1 is transparent: the terminal's own colour.
kit::Color colourOf(gint packed)
{
    // A packed value is 0xRRGGBB, so 0x336699 gives rgb(0x33, 0x66, 0x99).
    if (packed < 0)
        return kit::Color::clear();
    return kit::Color::rgb((packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF);
}

}

// Rejects empty sizes and a NaN or non-positive ratio with {0, 0}. For 800 x 400 pixels in 80 x 24
// cells at ratio 2, lines = round(80 / 2 / 2) = 20, giving 80 x 20. For 400 x 800, lines =
// round(80 / 0.5 / 2) = 80 is over 24, so lines becomes 24 and cols = round(24 * 0.5 * 2) = 24.
SymbolCanvas::Size SymbolCanvas::fit(int width, int height, int columns, int rows, double cellRatio)
{
    if (width <= 0 || height <= 0 || columns <= 0 || rows <= 0 || !(cellRatio > 0))
        return {};
    // A row holds `cellRatio` pixels' height for one column's width.
    const double aspect = static_cast<double>(width) / height;
    int cols = columns;
    int lines = static_cast<int>(std::lround(cols / aspect / cellRatio));
    if (lines > rows) {
        lines = rows;
        cols = static_cast<int>(std::lround(lines * aspect * cellRatio));
    }
    return { std::clamp(cols, 1, columns), std::clamp(lines, 1, rows) };
}

SymbolCanvas::Pixels SymbolCanvas::seenPixels(const kit::Image& image)
{
    // An orientation that swaps sides shows the stored height as the width.
    const bool turned = kit::swapsSides(image.orientation());
    return { turned ? image.height() : image.width(), turned ? image.width() : image.height() };
}

SymbolCanvas::Size SymbolCanvas::fit(const kit::Image& image, int columns, int rows, double cellRatio)
{
    const Pixels seen = seenPixels(image);
    return fit(seen.width, seen.height, columns, rows, cellRatio);
}

kit::Image SymbolCanvas::uprightWithin(const kit::Image& image, int width, int height)
{
    const Pixels seen = seenPixels(image);
    // The scale never exceeds 1, so pictures are only shrunk: 4000 x 3000 within 640 x 320 gives
    // min(1, 0.16, 0.107), so 427 x 320.
    const double scale = std::min({ 1.0, static_cast<double>(width) / seen.width, static_cast<double>(height) / seen.height });
    kit::Image picture = image;
    if (scale < 1.0) {
        const int w = std::max(1, static_cast<int>(std::lround(seen.width * scale)));
        const int h = std::max(1, static_cast<int>(std::lround(seen.height * scale)));
        // Resizing acts on the stored pixels before upright() turns them, so a turned image takes
        // the seen size with its sides swapped.
        picture = kit::swapsSides(image.orientation()) ? image.resized(h, w) : image.resized(w, h);
    }
    return picture.upright();
}

std::vector<TextLine> SymbolCanvas::draw(const kit::Image& image, int columns, int rows, PictureColours colours)
{
    // Uses the default cell ratio of 2; zero columns means fit refused the picture.
    const Size size = fit(image, columns, rows);
    if (size.columns == 0)
        return {};

    // chafa looks at 8 x 8 pixels a cell, so anything larger is work for nothing.
    const kit::Image picture = uprightWithin(image, size.columns * 8, size.rows * 16);
    // No pixels means the picture could not be decoded, so nothing is drawn.
    const auto pixels = picture.rgba();
    if (!pixels)
        return {};

    SymbolMap symbols;
    // Narrow symbols only, so that a cell is one column everywhere, and none
    // that need their colours swapped when there are no colours to swap.
    chafa_symbol_map_add_by_tags(symbols.map, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER | CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID));
    chafa_symbol_map_remove_by_tags(symbols.map, CHAFA_SYMBOL_TAG_WIDE);
    if (colours == PictureColours::None)
        chafa_symbol_map_remove_by_tags(symbols.map, CHAFA_SYMBOL_TAG_INVERTED);

    CanvasConfig config;
    chafa_canvas_config_set_geometry(config.config, size.columns, size.rows);
    chafa_canvas_config_set_canvas_mode(config.config, canvasMode(colours));
    chafa_canvas_config_set_pixel_mode(config.config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_symbol_map(config.config, symbols.map);
    // Two tones only: dithering keeps the shades that a threshold would lose.
    if (colours == PictureColours::None)
        chafa_canvas_config_set_dither_mode(config.config, CHAFA_DITHER_MODE_ORDERED);
    // A canvas chafa could not make yields no lines rather than blank rows.
    Canvas canvas { chafa_canvas_new(config.config) };
    if (!canvas.canvas)
        return {};
    // Rows are width * 4 bytes apart, with alpha not premultiplied.
    chafa_canvas_draw_all_pixels(canvas.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels->data(),
        picture.width(), picture.height(), picture.width() * 4);

    std::vector<TextLine> lines;
    lines.reserve(static_cast<std::size_t>(size.rows));
    for (int y = 0; y < size.rows; ++y) {
        TextLine line;
        std::string run;
        TextAttr runAttr;
        for (int x = 0; x < size.columns; ++x) {
            std::string symbol;
            const gunichar c = chafa_canvas_get_char_at(canvas.canvas, x, y);
            // A cell without a symbol becomes a space, so every row keeps its full column count.
            kit::appendUtf8(symbol, c ? static_cast<char32_t>(c) : U' ');
            TextAttr attr;
            // Without colours every cell keeps default attributes, so each row becomes one span.
            if (colours != PictureColours::None) {
                gint fg = -1;
                gint bg = -1;
                chafa_canvas_get_colors_at(canvas.canvas, x, y, &fg, &bg);
                attr.colour = colourOf(fg);
                attr.background = colourOf(bg);
            }
            // Neighbours of one colour share a span.
            if (!run.empty() && !(attr == runAttr)) {
                line.append(run, runAttr);
                run.clear();
            }
            runAttr = attr;
            run += symbol;
        }
        if (!run.empty())
            line.append(run, runAttr);
        lines.push_back(std::move(line));
    }
    return lines;
}

}
