#pragma once

namespace console {

// The drawers of lists: a table's rows under their section titles, each
// row numbered for the commands when the list takes input, and the cells
// that rows are made of. A list longer than the terminal draws the rows
// near the cursor only, so a frame costs the same whatever its length.
//
// A row that holds a control (a switch, a text field) shows its caption,
// then the control at the right edge; the caption is shortened with "…"
// only when both do not fit.
class TableDrawer {
public:
    static void install();
};

}
