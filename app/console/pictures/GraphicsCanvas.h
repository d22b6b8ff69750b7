#pragma once

#include "console/pictures/PictureModes.h"

#include <memory>
#include <string>

namespace kit {
class Image;
}

namespace console {

// A picture as a terminal graphics protocol draws it (kitty, iTerm2,
// sixels, through libchafa): the escape sequence that draws it from the
// cursor over `columns` x `rows` cells. Pure work: it may run on a worker.
struct GraphicsPicture {
    std::string sequence;
    int columns = 0;
    int rows = 0;
};

class GraphicsCanvas {
public:
    // The picture, upright, over the cells it takes of the room at the
    // terminal's cells (SymbolCanvas::fit), which the symbols under it are
    // cut or filled to; null when it cannot be drawn or `mode` is no protocol.
    static std::shared_ptr<const GraphicsPicture> draw(const kit::Image& image, int columns, int rows, const PictureMode& mode);
};

}
