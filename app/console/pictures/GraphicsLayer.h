#pragma once

#include "console/pictures/GraphicsCanvas.h"
#include "console/pictures/PictureModes.h"
#include "console/text/TextLine.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace console {

// A protocol's picture where it is drawn: its top left cell, from 0.
struct PicturePlacement {
    std::shared_ptr<const GraphicsPicture> picture;
    int line = 0;
    int column = 0;

    bool operator==(const PicturePlacement&) const = default;
};

// A run of a picture's cells that curses cannot colour as the terminal can
// (a terminal that draws graphics whose description tells curses of fewer
// colours): curses writes the symbols alone, and the layer writes them over
// in their colours.
struct CellRun {
    int line = 0;
    int column = 0;
    // The cells, each in its colours of the 256 colours' palette.
    std::string sequence;

    bool operator==(const CellRun&) const = default;
};

// The pictures a graphics protocol draws over the screen's cells, which
// curses knows nothing of. After each refresh the console writes what
// changed: the pictures come at their places, and those the screen no
// longer shows go (kitty deletes its own; sixels and iTerm2 pictures are
// cells of the terminal, which curses must write again). Runs of cells in
// colours curses does not know go the same way.
class GraphicsLayer {
public:
    explicit GraphicsLayer(PictureOutput output = PictureOutput::Symbols);

    // The pictures of the screen's lines that show whole and in place, in
    // the first `height` lines and `width` columns.
    static std::vector<PicturePlacement> placements(const std::vector<TextLine>& lines, int height, int width);

    // The run of a picture's cells (spans with TextAttr::background) from
    // `column` of `line`.
    static CellRun cellRun(int line, int column, const std::vector<TextSpan>& cells);

    struct Update {
        // Lines (first, count) whose cells curses must write afresh at this
        // refresh, since a picture covered them.
        std::vector<std::pair<int, int>> discard;
        // Written after the refresh: removals, runs, then the pictures to draw.
        std::string sequence;
    };
    // From the pictures and runs shown to `now`; a picture already at its
    // place, or a line of runs unchanged, is not sent again, unless curses
    // writes one of its lines at this refresh (`rewritten`): its erases
    // (to the line's end, to the screen's) take a sixel or iTerm2 picture's
    // pixels with the cells, although curses sees only blanks there.
    Update update(const std::vector<PicturePlacement>& now, const std::vector<CellRun>& runs = {}, const std::vector<int>& rewritten = {});
    // The screen was cleared: nothing shown is left but kitty's pictures,
    // which the next update removes.
    void forget();
    // Before the terminal is handed back: what removes every picture shown.
    std::string removeAll();

private:
    PictureOutput output_;
    std::vector<PicturePlacement> shown_;
    std::vector<CellRun> runs_;
    bool clearKitty_ = false;
};

}
