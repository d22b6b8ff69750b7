#include "console/pictures/GraphicsCanvas.h"

#include "console/pictures/SymbolCanvas.h"

#include "kit/image/Image.h"

#include <algorithm>
#include <cmath>

#include <chafa.h>

namespace console {

namespace {

// A cell's size when the terminal does not say; kitty and iTerm2 scale the
// picture to its cells anyway.
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
// kitty and iTerm2 are sent raw pixels, which the terminal scales to the
// cells: more than this is bytes for nothing on a slow line.
constexpr double kMostPixels = 1'000'000;

struct CanvasConfig {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    ~CanvasConfig() { chafa_canvas_config_unref(config); }
};
struct Canvas {
    ChafaCanvas* canvas;
    ~Canvas()
    {
        if (canvas)
            chafa_canvas_unref(canvas);
    }
};

ChafaPixelMode pixelMode(PictureOutput output)
{
    switch (output) {
    case PictureOutput::Kitty:
        return CHAFA_PIXEL_MODE_KITTY;
    case PictureOutput::Iterm2:
        return CHAFA_PIXEL_MODE_ITERM2;
    default:
        return CHAFA_PIXEL_MODE_SIXELS;
    }
}

}

std::shared_ptr<const GraphicsPicture> GraphicsCanvas::draw(const kit::Image& image, int columns, int rows, const PictureMode& mode)
{
    if (mode.output != PictureOutput::Kitty && mode.output != PictureOutput::Iterm2 && mode.output != PictureOutput::Sixels)
        return nullptr;
    const SymbolCanvas::Size size = SymbolCanvas::fit(image, columns, rows, mode.cellRatio());
    if (size.columns == 0)
        return nullptr;
    const SymbolCanvas::Pixels seen = SymbolCanvas::seenPixels(image);

    int cellWidth = mode.cellWidth > 0 ? mode.cellWidth : kCellWidth;
    int cellHeight = mode.cellHeight > 0 ? mode.cellHeight : kCellHeight;
    if (mode.output != PictureOutput::Sixels) {
        // No more pixels than the picture has, nor than a slow line carries
        // in a moment: the terminal scales the rest.
        const double pixels = static_cast<double>(size.columns) * cellWidth * size.rows * cellHeight;
        const double scale = std::min({ 1.0, std::sqrt(kMostPixels / pixels),
            static_cast<double>(seen.width) / (size.columns * cellWidth), static_cast<double>(seen.height) / (size.rows * cellHeight) });
        if (scale < 1.0) {
            cellWidth = std::max(1, static_cast<int>(cellWidth * scale));
            cellHeight = std::max(1, static_cast<int>(cellHeight * scale));
        }
    }
    const kit::Image picture = SymbolCanvas::uprightWithin(image, size.columns * cellWidth, size.rows * cellHeight);
    const auto pixels = picture.rgba();
    if (!pixels)
        return nullptr;

    CanvasConfig config;
    chafa_canvas_config_set_geometry(config.config, size.columns, size.rows);
    chafa_canvas_config_set_cell_geometry(config.config, cellWidth, cellHeight);
    chafa_canvas_config_set_pixel_mode(config.config, pixelMode(mode.output));
    chafa_canvas_config_set_canvas_mode(config.config, CHAFA_CANVAS_MODE_TRUECOLOR);
    Canvas canvas { chafa_canvas_new(config.config) };
    if (!canvas.canvas)
        return nullptr;
    chafa_canvas_draw_all_pixels(canvas.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels->data(),
        picture.width(), picture.height(), picture.width() * 4);
    // The fallback description knows every protocol's sequences; which one
    // is printed is the canvas's pixel mode.
    ChafaTermInfo* terminal = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    GString* printed = chafa_canvas_print(canvas.canvas, terminal);
    chafa_term_info_unref(terminal);
    if (!printed)
        return nullptr;
    auto out = std::make_shared<GraphicsPicture>();
    out->sequence.assign(printed->str, printed->len);
    out->columns = size.columns;
    out->rows = size.rows;
    g_string_free(printed, TRUE);
    if (out->sequence.empty())
        return nullptr;
    return out;
}

}
