#pragma once

#include "kit/image/Image.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// The user's saved-photos album. On this platform it is a folder of picture
// files, "<pictures>/<bundle name>", where <pictures> is $XDG_PICTURES_DIR,
// else the pictures entry of $XDG_CONFIG_HOME/user-dirs.dirs, else
// ~/Pictures: the place desktop photo viewers look first.
class PhotoAlbum {
public:
    static std::filesystem::path folder();

    // Posted with the path of each picture saved (as text), for whoever
    // tells the user where it went.
    static constexpr const char* kDidSaveNotification = "PhotoAlbumDidSaveNotification";

    // Writes the picture, upright, as a new file "<name>.jpg" (".png" when it
    // has transparency), "<name> 2.jpg" and on when that is taken, never
    // replacing one; without a usable name "Photo <n>.jpg". `name` is the
    // picture's own file name: its folders and extension are dropped. No
    // metadata of the source goes with it. The file written, or nothing when
    // it could not be.
    static std::optional<std::filesystem::path> saveImage(const Image& image, std::string_view name = {});
    // The name a picture goes by, from its address (or path): the last part
    // of its path, decoded, without query and fragment. A script's address
    // ("attachment.php?id=5", "image.php?w=320&url=...") names no picture:
    // the address it was given as "url" names it, else nothing does (empty).
    // The screen shows a picture by this name, and a saved picture keeps it.
    static std::string pictureName(std::string_view address);
    // The part of `name` a saved or uploaded file may be called by, empty
    // when none: without folders and extension, control characters as "_",
    // without bidirectional controls, never starting with "-" or ".".
    static std::string fileStem(std::string_view name);
};

}
