#pragma once

#include "console/text/StyledTextLines.h"

#include <memory>

namespace console {

// The terminal's layouts of the styled texts on screen, kept for each text
// at the widths it was last drawn in, so that a redraw of an unchanged post
// costs a copy of its lines rather than a layout (a long post takes a
// while). A kept layout is used again while the text's nodes, the width,
// the look of pictures, the numbers handed out and the sizes of the
// pictures without one of their own are the same; its pictures are put in
// their boxes afresh at every draw. A text's nodes do not change once it is
// shown. Main loop only.
class LaidTexts {
public:
    static LaidTexts& shared();

    // StyledTextLines::layOut of the nodes from `first` of `text`, laid out
    // again only when something it took changed. `numbering` is asked for
    // every number, in reading order, as a layout would ask it.
    StyledTextLines::Laid layOut(const std::shared_ptr<const void>& text, const kit::StyledNode* first, int width,
        const StyledTextLines::Numbering& numbering, const StyledTextLines::Pictures& pictures);

    // Layouts made so far (not those used again).
    int layoutCount() const { return layouts_; }
    void clear();

private:
    struct Kept;
    std::shared_ptr<Kept> kept_;
    int layouts_ = 0;
};

}
