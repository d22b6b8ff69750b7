/*
 * Maps kit colours to terminal colour numbers and hands out curses colour pairs for them. number()
 * picks a direct 0xRRGGBB value, a 256-colour palette index or one of the 16 or 8 standard
 * colours, depending on the count given at construction. pair() caches a pair for each foreground
 * and background, and it stamps each pair with the frame that last used it. Callers must call
 * startFrame() before each frame so that pairs unused in that frame can be made again once the
 * terminal's pairs run out.
 */
#include "console/pictures/CellColours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

// Set before curses.h so that the header declares its wide-character and extended-colour
// functions, init_extended_pair among them.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace console {

namespace {

using Rgb = CellColours::Rgb;

// The colours terminals start with (xterm's).
constexpr std::array<Rgb, 16> kStandard { {
    { 0, 0, 0 }, { 205, 0, 0 }, { 0, 205, 0 }, { 205, 205, 0 }, { 0, 0, 238 }, { 205, 0, 205 }, { 0, 205, 205 }, { 229, 229, 229 },
    { 127, 127, 127 }, { 255, 0, 0 }, { 0, 255, 0 }, { 255, 255, 0 }, { 92, 92, 255 }, { 255, 0, 255 }, { 0, 255, 255 }, { 255, 255, 255 },
} };
// The six channel levels of the 256-colour palette's 6x6x6 cube, which covers numbers 16 to 231.
constexpr std::array<int, 6> kCubeLevels { 0, 95, 135, 175, 215, 255 };

// Squared distance, which is enough for comparing; the largest value is 3*255*255, which fits in
// an int.
int distance(const Rgb& a, const Rgb& b)
{
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// A tie keeps the lower level; for example, 115 is 20 from both 95 and 135 and gives 95.
int nearestLevel(int v)
{
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(kCubeLevels[static_cast<std::size_t>(i)] - v) < std::abs(kCubeLevels[static_cast<std::size_t>(best)] - v))
            best = i;
    return best;
}

}

// Example in 256 colours: 200 gives cube index 184, so the levels are 184/36=5, 30%6=0 and
// 184%6=4, which is (255, 0, 215).
CellColours::Rgb CellColours::rgbOf(int number) const
{
    if (colours_ >= (1 << 24))
        return { (number >> 16) & 0xFF, (number >> 8) & 0xFF, number & 0xFF };
    if (number < 16)
        return { kStandard[static_cast<std::size_t>(number)].r, kStandard[static_cast<std::size_t>(number)].g, kStandard[static_cast<std::size_t>(number)].b };
    if (number >= 232) {
        // The grey ramp 232 to 255 runs from 8 to 238 in steps of 10; for example, 240 gives 88.
        const int level = 8 + (number - 232) * 10;
        return { level, level, level };
    }
    const int cube = number - 16;
    return { kCubeLevels[static_cast<std::size_t>(cube / 36)], kCubeLevels[static_cast<std::size_t>(cube / 6 % 6)], kCubeLevels[static_cast<std::size_t>(cube % 6)] };
}

CellColours::CellColours(int colours, int pairs, MakePair make)
    : colours_(colours)
    , pairs_(pairs)
    , make_(make ? std::move(make) : MakePair([](int pair, int foreground, int background) { init_extended_pair(pair, foreground, background); }))
{
}

int CellColours::number(const kit::Color& colour) const
{
    // A half-transparent or clearer colour, or a terminal with no colours, gives -1: the
    // terminal's own colour.
    if (colours_ < 8 || colour.a < 0.5)
        return -1;
    // Each channel is clamped to 0 to 1 and rounded; for example, 0.5 gives 128.
    auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    const Rgb rgb { channel(colour.r), channel(colour.g), channel(colour.b) };
    if (colours_ >= (1 << 24))
        return (rgb.r << 16) | (rgb.g << 8) | rgb.b;
    if (colours_ >= 256) {
        // The 6x6x6 cube, or the grey ramp where it is nearer.
        const int r = nearestLevel(rgb.r), g = nearestLevel(rgb.g), b = nearestLevel(rgb.b);
        const Rgb cube { kCubeLevels[static_cast<std::size_t>(r)], kCubeLevels[static_cast<std::size_t>(g)], kCubeLevels[static_cast<std::size_t>(b)] };
        // Example: (128, 128, 128) gives grey (128-8+5)/10=12, which is level 128. Its cube
        // neighbour is (135, 135, 135) at distance 147, so the grey at 232+12=244 wins.
        const int grey = std::clamp(((rgb.r + rgb.g + rgb.b) / 3 - 8 + 5) / 10, 0, 23);
        const int level = 8 + grey * 10;
        // A tie goes to the cube.
        if (distance(Rgb { level, level, level }, rgb) < distance(cube, rgb))
            return 232 + grey;
        return 16 + r * 36 + g * 6 + b;
    }
    const int count = colours_ >= 16 ? 16 : 8;
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    // The first standard colour at the least distance wins.
    for (int i = 0; i < count; ++i) {
        const int d = distance(kStandard[static_cast<std::size_t>(i)], rgb);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void CellColours::startFrame()
{
    // The frame counter starts at 1, above the Made default of 0, so a slot not yet stamped never
    // counts as used in the current frame.
    ++frame_;
}

int CellColours::pair(int foreground, int background)
{
    // Pair 0 is curses' default pair.
    if (colours_ < 8)
        return 0;
    // The foreground goes in the high 32 bits and the background in the low 32, so -1 as a
    // background stays distinct.
    const auto key = (static_cast<std::int64_t>(foreground) << 32) ^ static_cast<std::uint32_t>(background);
    if (auto found = made_.find(key); found != made_.end()) {
        auto& pair = madePairs_[static_cast<std::size_t>(found->second - kFirstPair)];
        pair.frame = frame_;
        return found->second;
    }
    int number = 0;
    // New pairs are numbered from kFirstPair up to pairs_, and madePairs_ grows in step, so slot i
    // holds pair kFirstPair+i.
    if (next_ < pairs_) {
        number = next_++;
        madePairs_.push_back({});
    } else {
        // Out of pairs: one that no cell of this frame uses is made again
        // (the cells the last frame drew with it are all drawn afresh), the
        // longest unused first. When this frame uses them all, the nearest
        // one stands in, so that no cell already drawn changes colour.
        int oldest = -1;
        for (std::size_t i = 0; i < madePairs_.size(); ++i)
            if (madePairs_[i].frame != frame_ && (oldest < 0 || madePairs_[i].frame < madePairs_[static_cast<std::size_t>(oldest)].frame))
                oldest = static_cast<int>(i);
        if (oldest < 0)
            return nearest(foreground, background);
        auto& old = madePairs_[static_cast<std::size_t>(oldest)];
        // The old colours are forgotten, so asking for them later makes a pair again.
        made_.erase((static_cast<std::int64_t>(old.foreground) << 32) ^ static_cast<std::uint32_t>(old.background));
        number = kFirstPair + oldest;
    }
    if (number == 0)
        return 0;
    make_(number, foreground, background);
    made_[key] = number;
    madePairs_[static_cast<std::size_t>(number - kFirstPair)] = { foreground, background, frame_ };
    return number;
}

int CellColours::nearest(int foreground, int background) const
{
    // With no pairs made yet this returns 0.
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < madePairs_.size(); ++i) {
        const auto& pair = madePairs_[i];
        const long d = colourDistance(pair.foreground, foreground) + colourDistance(pair.background, background);
        if (d < bestDistance) {
            best = kFirstPair + static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

long CellColours::colourDistance(int a, int b) const
{
    if (a == b)
        return 0;
    // The terminal's own colour is like no other.
    if (a < 0 || b < 0)
        return 3L * 255 * 255 + 1;
    const Rgb x = rgbOf(a);
    const Rgb y = rgbOf(b);
    return distance(x, y);
}

}
