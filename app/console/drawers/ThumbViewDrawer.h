#pragma once

namespace console {

// Draws a thumbnail button that stands on its own with room (a profile's
// avatar) as its picture, the way ImageViewDrawer draws a picture view, with
// the button's own line under it, so it is still pressed by its title. The
// picture is shown by a picture view of the drawer's own, one per thumbnail,
// made at its first drawing and forgotten once the thumbnail is gone.
// Thumbnails in lists and grids, icon-sized ones, those without an address
// and any on a terminal that shows no pictures are drawn as buttons alone.
class ThumbViewDrawer {
public:
    static void install();
};

}
