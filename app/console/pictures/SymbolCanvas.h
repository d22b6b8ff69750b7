#pragma once

#include "console/pictures/PictureModes.h"
#include "console/text/TextLine.h"

#include <vector>

namespace kit {
class Image;
}

namespace console {

// A picture as Unicode block symbols (libchafa), one TextLine a row of
// cells, so that it scrolls and clears with the text around it. Each cell's
// span carries its colours as `colour` and `background`; a cell that is
// transparent has a clear colour (the terminal's own). Without colours the
// symbols alone draw the picture. Pure work: it may run on a worker.
class SymbolCanvas {
public:
    struct Size {
        int columns = 0;
        int rows = 0;
        bool operator==(const Size&) const = default;
    };

    // The largest canvas within `columns` x `rows` that keeps a picture of
    // `width` x `height` pixels as it is seen, with cells `cellRatio` times
    // as tall as wide (twice, unless the terminal told its cells).
    static Size fit(int width, int height, int columns, int rows, double cellRatio = 2);
    // The canvas for `image` as it is seen (its orientation applied), and the
    // picture's pixels as seen.
    static Size fit(const kit::Image& image, int columns, int rows, double cellRatio = 2);
    struct Pixels {
        int width = 0;
        int height = 0;
    };
    static Pixels seenPixels(const kit::Image& image);
    // The picture upright, brought down first to `width` x `height` as seen
    // where it is larger: the image library scales far faster than chafa.
    static kit::Image uprightWithin(const kit::Image& image, int width, int height);

    // The picture, upright, fitted within `columns` x `rows`; no lines when
    // it cannot be drawn.
    static std::vector<TextLine> draw(const kit::Image& image, int columns, int rows, PictureColours colours);
};

}
