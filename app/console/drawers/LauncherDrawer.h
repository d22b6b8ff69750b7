#pragma once

#include <memory>

namespace kit {
class LauncherItem;
class LauncherView;
}

namespace console {

// The launcher grid in the terminal. Outside edit mode the shown page is a
// grid of numbered tiles with their badges: a tile is a field (Tab to it and
// press Enter, or "field N") and a button by its title. Below the grid,
// "Edit" stands for the long press that starts edit mode, and the page
// buttons turn the pages. In edit mode every page is listed, a tile a line,
// with its close button [x] (deletable tiles) and [<] [>] to move it one
// place back or on, across pages; the navigation bar's Done ends the mode.
class LauncherDrawer {
public:
    // Registers the drawer once for the life of the program.
    static void install();

    // Moves the tile one place back or on in reading order, onto the end of
    // the page before or the start of the page after when it is at an edge.
    static bool moveByOne(kit::LauncherView& launcher, const std::shared_ptr<kit::LauncherItem>& item, int direction);
};

}
