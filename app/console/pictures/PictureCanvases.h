#pragma once

#include "console/pictures/GraphicsCanvas.h"
#include "console/pictures/PictureModes.h"
#include "console/text/TextLine.h"

#include "kit/image/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace console {

// The canvases of the pictures on screen, kept by picture (its identity,
// never the picture itself), size and mode, so that drawing an unchanged
// picture again costs a look-up. A canvas not yet made is made on the image
// loader's workers (a large picture takes a while); its arrival marks the
// display, and the next frame shows it. They are kept up to a budget of
// bytes, the least recently drawn leaving first; none the frame draws.
// Main loop only; the workers see the picture and the size alone.
class PictureCanvases {
public:
    static PictureCanvases& shared();

    // The symbol canvas of `image` (shown for `name`, its address), or null
    // while it is being made. An empty canvas means it could not be drawn.
    const std::vector<TextLine>* canvasFor(const std::string& name, const kit::Image& image, int columns, int rows, PictureColours colours);
    // The same for a picture still encoded (a chart's PNG), decoded on the
    // worker at the size it is shown.
    const std::vector<TextLine>* canvasFor(const std::string& name, const kit::Bytes& encoded, int columns, int rows, PictureColours colours);
    // The picture for the graphics protocol of `mode`, over the cells its
    // symbol canvas takes; null while it is being made or when it cannot be.
    std::shared_ptr<const GraphicsPicture> graphicsFor(const std::string& name, const kit::Image& image, int columns, int rows, const PictureMode& mode);
    std::shared_ptr<const GraphicsPicture> graphicsFor(const std::string& name, const kit::Bytes& encoded, int columns, int rows, const PictureMode& mode);

    // The lines that draw the picture in `mode`: its symbol canvas, and
    // where the terminal speaks a protocol and its picture is made, that
    // picture marked on the first cell of each row (TextAttr::picture).
    // Nothing while the symbols are being made.
    std::optional<std::vector<TextLine>> pictureLines(const std::string& name, const kit::Image& image, int columns, int rows, const PictureMode& mode);
    std::optional<std::vector<TextLine>> pictureLines(const std::string& name, const kit::Bytes& encoded, int columns, int rows, const PictureMode& mode);

    // The same as rows that hold the symbols by reference (TextAttr::symbols):
    // a frame copies a pointer for each row, and the screen draws only the
    // rows it shows (TextLine::expanded). Symbols of a picture that cannot
    // be drawn give no rows.
    std::optional<std::vector<TextLine>> pictureRows(const std::string& name, const kit::Image& image, int columns, int rows, const PictureMode& mode);

    // Canvases being made.
    int makingCount() const;
    // What the kept canvases take, and how many there are.
    std::size_t byteCount() const;
    std::size_t count() const;
    // A new frame: what it draws is kept, whatever the budget.
    void startFrame();
    // Forgets every canvas; those being made are dropped.
    void clear();

    ~PictureCanvases();

private:
    struct Entry;
    struct State;
    PictureCanvases();
    Entry* find(const std::string& name, std::optional<kit::Image> image, kit::Bytes encoded, int columns, int rows, const PictureMode& mode);
    std::vector<TextLine> rowsOf(Entry& entry, const std::shared_ptr<const GraphicsPicture>& graphics);

    std::shared_ptr<State> state_;
};

}
