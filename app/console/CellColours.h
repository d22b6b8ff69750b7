#pragma once

#include "kit/ui/Color.h"

#include <cstdint>
#include <unordered_map>

namespace console {

// The colours of a picture's cells on this terminal: each kit colour as the
// terminal's nearest colour number, and each pair of them as a curses colour
// pair, made the first time it is needed.
class CellColours {
public:
    // `colours` as curses counts them (COLORS); below 8 there are none.
    explicit CellColours(int colours = 0);

    // The terminal's colour number, or -1 (its own colour) for a clear one.
    // With direct colour that is the colour itself (0xRRGGBB); with a
    // palette, the nearest of its colours past the first sixteen, which
    // users restyle; with 16 or 8, the nearest of the standard ones.
    int number(const kit::Color& colour) const;

    // A curses pair of these two numbers; 0 without colours.
    int pair(int foreground, int background);

private:
    int colours_;
    // The first pairs are the text's own.
    static constexpr int kFirstPair = 16;
    int next_ = kFirstPair;
    std::unordered_map<std::int64_t, int> pairs_;
};

}
