#pragma once

#include "kit/image/Image.h"

#include <filesystem>
#include <optional>

namespace kit {

// The user's saved-photos album. On this platform it is a folder of picture
// files, "<pictures>/<bundle name>", where <pictures> is $XDG_PICTURES_DIR,
// else the pictures entry of $XDG_CONFIG_HOME/user-dirs.dirs, else
// ~/Pictures: the place desktop photo viewers look first.
class PhotoAlbum {
public:
    static std::filesystem::path folder();

    // Writes the picture, upright, as a new file "Photo <n>.jpg" (".png" when
    // it has transparency), never replacing one; no metadata of the source
    // goes with it. The file written, or nothing when it could not be.
    static std::optional<std::filesystem::path> saveImage(const Image& image);
};

}
