/*
 * Maps kit colours to terminal colour numbers and caches curses colour pairs for them. number
 * picks its form from the terminal's colour count: a direct 24-bit value, the 256-colour cube or
 * grey ramp, or the nearest of the 16 or 8 standard colours. pair turns two such numbers into a
 * pair id and reuses a pair it already made.
 */
#include "console/CellColours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace console {

namespace {

struct Rgb {
    int r, g, b;
};

// The colours terminals start with (xterm's).
constexpr std::array<Rgb, 16> kStandard { {
    { 0, 0, 0 }, { 205, 0, 0 }, { 0, 205, 0 }, { 205, 205, 0 }, { 0, 0, 238 }, { 205, 0, 205 }, { 0, 205, 205 }, { 229, 229, 229 },
    { 127, 127, 127 }, { 255, 0, 0 }, { 0, 255, 0 }, { 255, 255, 0 }, { 92, 92, 255 }, { 255, 0, 255 }, { 0, 255, 255 }, { 255, 255, 255 },
} };
constexpr std::array<int, 6> kCubeLevels { 0, 95, 135, 175, 215, 255 };

int distance(const Rgb& a, const Rgb& b)
{
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

int nearestLevel(int v)
{
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(kCubeLevels[static_cast<std::size_t>(i)] - v) < std::abs(kCubeLevels[static_cast<std::size_t>(best)] - v))
            best = i;
    return best;
}

}

CellColours::CellColours(int colours)
    : colours_(colours)
{
}

int CellColours::number(const kit::Color& colour) const
{
    if (colours_ < 8 || colour.a < 0.5)
        return -1;
    // Clamps each channel to 0..1, scales it to 0..255 and rounds, so 0.5 becomes 128.
    auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    const Rgb rgb { channel(colour.r), channel(colour.g), channel(colour.b) };
    if (colours_ >= (1 << 24))
        return (rgb.r << 16) | (rgb.g << 8) | rgb.b;
    if (colours_ >= 256) {
        // The 6x6x6 cube, or the grey ramp where it is nearer.
        const int r = nearestLevel(rgb.r), g = nearestLevel(rgb.g), b = nearestLevel(rgb.b);
        const Rgb cube { kCubeLevels[static_cast<std::size_t>(r)], kCubeLevels[static_cast<std::size_t>(g)], kCubeLevels[static_cast<std::size_t>(b)] };
        // The nearest of the 24 greys 8, 18 ... 238, taken from the channels' mean. For
        // (128,128,128): (128-8+5)/10 = 12, level 128, distance 0. The nearest cube colour is
        // (135,135,135) at distance 147, so the result is 232+12 = 244.
        const int grey = std::clamp(((rgb.r + rgb.g + rgb.b) / 3 - 8 + 5) / 10, 0, 23);
        const int level = 8 + grey * 10;
        if (distance(Rgb { level, level, level }, rgb) < distance(cube, rgb))
            return 232 + grey;
        return 16 + r * 36 + g * 6 + b;
    }
    // A palette of 16 to 255 colours searches all sixteen standard colours, and one of 8 to 15
    // searches only the first eight. When two distances are equal, the lower index stays.
    const int count = colours_ >= 16 ? 16 : 8;
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < count; ++i) {
        const int d = distance(kStandard[static_cast<std::size_t>(i)], rgb);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int CellColours::pair(int foreground, int background)
{
    if (colours_ < 8)
        return 0;
    // The foreground goes in the high 32 bits and the background, as unsigned, in the low 32. So
    // -1 becomes 0xFFFFFFFF, and each distinct pair of numbers gets its own key.
    const auto key = (static_cast<std::int64_t>(foreground) << 32) ^ static_cast<std::uint32_t>(background);
    if (auto found = pairs_.find(key); found != pairs_.end())
        return found->second;
    // When the terminal's pairs run out the oldest are made again; the next
    // frame redraws every cell.
    if (next_ >= COLOR_PAIRS) {
        pairs_.clear();
        next_ = kFirstPair;
    }
    const int made = next_++;
    init_extended_pair(made, foreground, background);
    pairs_.emplace(key, made);
    return made;
}

}
