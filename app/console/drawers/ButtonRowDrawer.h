#pragma once

namespace console {

// The drawer of a row of buttons with a caption ("Load More", pagers): the
// buttons on a line of their own, left, centred and right as they sit, and
// the caption under them, so neither cuts the other in a narrow terminal.
class ButtonRowDrawer {
public:
    static void install();
};

}
