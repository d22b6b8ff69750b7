#pragma once

#include "console/PictureModes.h"
#include "console/TextLine.h"

#include "kit/image/Image.h"

#include <list>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace console {

// The symbol canvases of the pictures on screen, kept by picture, size and
// colours, so that drawing an unchanged picture again costs a look-up. A
// canvas not yet made is made on a worker thread (a large picture takes a
// while); its arrival marks the display, and the next frame shows it.
// Main loop only; the worker sees the picture and the size alone.
class PictureCanvases {
public:
    static PictureCanvases& shared();

    // The canvas of `image` (shown for `name`, its address), or null while it
    // is being made. An empty canvas means it could not be drawn.
    const std::vector<TextLine>* canvasFor(const std::string& name, const kit::Image& image, int columns, int rows, PictureColours colours);
    // The same for a picture still encoded (a chart's PNG), decoded on the
    // worker at the size it is shown.
    const std::vector<TextLine>* canvasFor(const std::string& name, const kit::Bytes& encoded, int columns, int rows, PictureColours colours);

    // Canvases being made.
    int makingCount() const;
    // Forgets every canvas; those being made are dropped when they arrive.
    void clear();

    ~PictureCanvases();

private:
    struct Entry;
    struct State;
    PictureCanvases();
    const std::vector<TextLine>* find(const Entry& wanted);

    std::shared_ptr<State> state_;
};

}
