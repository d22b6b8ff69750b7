#pragma once

#include "kit/ui/Color.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace console {

// The colours of a picture's cells on this terminal: each kit colour as the
// terminal's nearest colour number, and each pair of them as a curses colour
// pair, made the first time it is needed.
class CellColours {
public:
    // Makes (or makes again) colour pair `pair` of the two colour numbers.
    using MakePair = std::function<void(int pair, int foreground, int background)>;

    // `colours` and `pairs` as curses counts them (COLORS, COLOR_PAIRS);
    // below 8 colours there are none. Pairs are made through curses unless
    // `make` says otherwise.
    explicit CellColours(int colours = 0, int pairs = 0, MakePair make = {});

    // The terminal's colour number, or -1 (its own colour) for a clear one.
    // With direct colour that is the colour itself (0xRRGGBB); with a
    // palette, the nearest of its colours past the first sixteen, which
    // users restyle; with 16 or 8, the nearest of the standard ones.
    int number(const kit::Color& colour) const;

    // A frame is about to be drawn.
    void startFrame();
    // A curses pair of these two numbers; 0 without colours. When the
    // terminal's pairs run out, a pair is made again only when no cell of
    // this frame uses it, else the nearest pair there is stands in: no cell
    // drawn changes colour.
    int pair(int foreground, int background);

    struct Rgb {
        int r, g, b;
    };

private:
    struct Made {
        int foreground = -1;
        int background = -1;
        // The last frame a cell was drawn with it.
        unsigned frame = 0;
    };
    Rgb rgbOf(int number) const;
    long colourDistance(int a, int b) const;
    int nearest(int foreground, int background) const;

    int colours_;
    int pairs_;
    MakePair make_;
    // The first pairs are the text's own.
    static constexpr int kFirstPair = 16;
    int next_ = kFirstPair;
    unsigned frame_ = 1;
    std::unordered_map<std::int64_t, int> made_;
    // From kFirstPair on.
    std::vector<Made> madePairs_;
};

}
