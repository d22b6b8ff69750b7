#pragma once

#include <string>

namespace kit {
class ImageView;
}

namespace console {

// Draws a picture view that has room (a photo, an album's preview, a
// profile's avatar) as the terminal best shows it (see PictureModes): block
// symbols in the screen's cells, fitted to the view and to the window, with
// the picture's file named below. A picture not yet loaded, or a terminal
// that shows none, names it only; small pictures (icons in list rows) say
// nothing, as before.
class ImageViewDrawer {
public:
    static void install();

    // The name the picture is known by: its file's, else its address's.
    static std::string pictureName(const kit::ImageView& view);

    // Asks for the view's picture once per address: a load that failed
    // marks the display like one that came, and asked again at each redraw
    // it would fail again for ever.
    static void loadOnce(kit::ImageView& view);
    // Whether the view's picture was asked for and could not be had.
    static bool loadFailed(const kit::ImageView& view);
};

}
