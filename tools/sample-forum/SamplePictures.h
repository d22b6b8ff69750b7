#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sample {

// The pictures that the sample forum serves: post images, smileys, avatars and
// icons, drawn at start from a few shapes so the repository holds no binaries.
// Each picture can be drawn at any size, which serves the thumbnail proxy too.
class SamplePictures {
public:
    enum class Shape { Landscape, Face, Tile };

    struct Picture {
        std::string name;
        Shape shape;
        int width;
        int height;
        // Main and second colour as 0xRRGGBB.
        unsigned colour;
        unsigned accent;
    };

    // Names are plain: letters, digits and "-" ("harbour", "avatar-marta").
    static const Picture* find(std::string_view name);
    static const std::vector<Picture>& all();

    // PNG bytes of the picture at its own size, or fitted into a box of
    // `boxWidth` x `boxHeight` keeping its proportions. Unknown names give nothing.
    static std::optional<std::string> png(std::string_view name);
    static std::optional<std::string> thumbnail(std::string_view name, int boxWidth, int boxHeight);

    // The central service's icon of a directory forum: a tile whose colours
    // follow from the id, so every forum gets a stable icon of its own.
    static std::string forumIcon(long long forumID);

private:
    static std::string draw(const Picture& picture, int width, int height);
};

}
