/*
 * Tests how the console picks its picture mode from what the terminal answered, and how cell
 * colours map to the terminal's colour numbers and pairs. PictureModes::choose turns
 * TerminalAnswers into an output kind, a colour depth and, when the pixel size allows, the cell
 * size in pixels. CellColours finds the nearest colour number for a given colour count and hands
 * out colour pairs frame by frame through a callback that defines each pair. A pair a drawn cell
 * already uses is not redefined within the frame, and a combination left without a pair of its own
 * is shown on the nearest pair there is.
 */
#include "console/pictures/CellColours.h"
#include "console/pictures/PictureModes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using console::CellColours;
using console::PictureColours;
using console::PictureMode;
using console::PictureModes;
using console::PictureOutput;
using console::TerminalAnswers;

TEST(PictureModesTest, TheTerminalsAnswersChooseTheOutput)
{
    // A full-screen terminal with the given TERM and colour count; each case below changes only
    // what it needs.
    auto answers = [](std::string term, int colours) {
        TerminalAnswers a;
        a.fullScreen = true;
        a.term = std::move(term);
        a.colours = colours;
        return a;
    };
    struct Case {
        const char* what;
        TerminalAnswers answers;
        PictureMode mode;
    };
    // Each variant below keeps a terminal that could show graphics and adds one answer that
    // changes the choice: line mode, tmux, screen or NO_COLOR.
    TerminalAnswers lineMode = answers("xterm-256color", 256);
    lineMode.fullScreen = false;
    TerminalAnswers kittyWindow = answers("xterm-256color", 256);
    kittyWindow.kittyWindow = true;
    TerminalAnswers kittyInTmux = answers("tmux-256color", 256);
    kittyInTmux.kittyWindow = true;
    kittyInTmux.tmux = true;
    TerminalAnswers kittyUnderTmuxTerm = answers("xterm-kitty", 256);
    kittyUnderTmuxTerm.tmux = true;
    TerminalAnswers iterm = answers("xterm-256color", 256);
    iterm.termProgram = "iTerm.app";
    TerminalAnswers itermInScreen = answers("screen-256color", 256);
    itermInScreen.termProgram = "iTerm.app";
    TerminalAnswers kittyNoColour = answers("xterm-kitty", 0);
    kittyNoColour.noColour = true;
    TerminalAnswers noColour = answers("xterm-256color", 256);
    noColour.noColour = true;
    // 100 columns of 9 x 18 pixels.
    auto sized = [](TerminalAnswers a) {
        a.pixelWidth = 900;
        a.pixelHeight = 720;
        a.columns = 100;
        a.rows = 40;
        return a;
    };

    // Inside tmux or screen the graphics protocols give way to symbols, whatever TERM, kitty's
    // window or the graphics answers say. Sixels need the cell size, so foot without it falls back
    // to symbols. Fifty pixels over 100 columns is less than one pixel a cell, so kitty keeps its
    // output but carries no size.
    const Case cases[] = {
        { "line mode", lineMode, { PictureOutput::Name, PictureColours::None } },
        { "TERM=dumb", answers("dumb", 0), { PictureOutput::Name, PictureColours::None } },
        { "no TERM", answers("", 0), { PictureOutput::Name, PictureColours::None } },
        { "xterm, 256 colours", answers("xterm-256color", 256), { PictureOutput::Symbols, PictureColours::Palette } },
        { "xterm, 8 colours", answers("xterm", 8), { PictureOutput::Symbols, PictureColours::Eight } },
        { "16 colours", answers("rxvt-unicode", 16), { PictureOutput::Symbols, PictureColours::Sixteen } },
        { "direct colour", answers("xterm-direct", 1 << 24), { PictureOutput::Symbols, PictureColours::Direct } },
        { "a monochrome terminal", answers("vt100", 0), { PictureOutput::Symbols, PictureColours::None } },
        { "kitty by TERM", answers("xterm-kitty", 256), { PictureOutput::Kitty, PictureColours::Palette } },
        { "kitty by its window", kittyWindow, { PictureOutput::Kitty, PictureColours::Palette } },
        { "kitty inside tmux", kittyInTmux, { PictureOutput::Symbols, PictureColours::Palette } },
        { "tmux by its variable alone", kittyUnderTmuxTerm, { PictureOutput::Symbols, PictureColours::Palette } },
        { "iTerm2", iterm, { PictureOutput::Iterm2, PictureColours::Palette } },
        { "iTerm2 inside screen", itermInScreen, { PictureOutput::Symbols, PictureColours::Palette } },
        { "foot", sized(answers("foot", 256)), { PictureOutput::Sixels, PictureColours::Palette, 9, 18 } },
        { "foot without its cells' size", answers("foot", 256), { PictureOutput::Symbols, PictureColours::Palette } },
        { "an answer of sixels", [&] { auto a = sized(answers("xterm-256color", 256)); a.sixelGraphics = true; return a; }(), { PictureOutput::Sixels, PictureColours::Palette, 9, 18 } },
        { "an 8-colour terminal description under a sixel terminal (xterm -ti vt340): symbols keep the palette", [&] { auto a = sized(answers("xterm", 8)); a.sixelGraphics = true; return a; }(), { PictureOutput::Sixels, PictureColours::Palette, 9, 18 } },
        { "an answer of kitty's graphics", [&] { auto a = answers("xterm-256color", 256); a.kittyGraphics = true; return a; }(), { PictureOutput::Kitty, PictureColours::Palette } },
        { "answers inside tmux count for nothing", [&] { auto a = sized(answers("tmux-256color", 256)); a.kittyGraphics = a.sixelGraphics = true; return a; }(), { PictureOutput::Symbols, PictureColours::Palette } },
        { "kitty with its cells' size", sized(answers("xterm-kitty", 256)), { PictureOutput::Kitty, PictureColours::Palette, 9, 18 } },
        { "a pixel size of nothing", [&] { auto a = sized(answers("xterm-kitty", 256)); a.pixelWidth = 50; return a; }(), { PictureOutput::Kitty, PictureColours::Palette } },
        { "NO_COLOR in kitty", kittyNoColour, { PictureOutput::Symbols, PictureColours::None } },
        { "NO_COLOR where colours are", noColour, { PictureOutput::Symbols, PictureColours::None } },
    };
    for (const auto& c : cases) {
        const PictureMode chosen = PictureModes::choose(c.answers);
        EXPECT_EQ(chosen, c.mode) << c.what;
    }
}

TEST(PictureModesTest, CellColoursAreTheTerminalsNearestColourNumbers)
{
    struct Case {
        const char* what;
        int colours;
        kit::Color colour;
        int number;
    };
    // The cube's levels are 0, 95, 135, 175, 215 and 255, so 95, 135, 175 is steps 1, 2 and 3.
    // Grey 128 is step 12 of the ramp 8, 18 and on to 238. Direct colour packs 18, 52 and 86 as
    // hex 12, 34 and 56, and -1 means the terminal's own.
    const Case cases[] = {
        { "clear is the terminal's own", 256, kit::Color::clear(), -1 },
        { "no colours at all", 0, kit::Color::red(), -1 },
        { "a corner of the cube", 256, kit::Color::rgb(255, 0, 0), 196 },
        { "inside the cube", 256, kit::Color::rgb(95, 135, 175), 16 + 36 * 1 + 6 * 2 + 3 },
        { "a grey takes the ramp", 256, kit::Color::rgb(128, 128, 128), 232 + 12 },
        { "black stays in the cube, not the user's 0", 256, kit::Color::black(), 16 },
        { "direct colour is the colour", 1 << 24, kit::Color::rgb(18, 52, 86), 0x123456 },
        { "16: bright red", 16, kit::Color::rgb(250, 10, 10), 9 },
        { "8: no bright ones", 8, kit::Color::rgb(250, 10, 10), 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellColours(c.colours).number(c.colour), c.number) << c.what;
}

TEST(PictureModesTest, PairsThatRunOutChangeNoCellAlreadyDrawn)
{
    // TERM=xterm: 8 colours and 64 pairs, 48 of them left for pictures,
    // where a picture in 8 colours and the terminal's own has 81 combinations.
    std::map<int, std::pair<int, int>> terminal;
    // The callback records each pair's definition as the terminal would hold it, so the checks
    // below can tell whether a pair was redefined.
    CellColours colours(8, 64, [&](int pair, int foreground, int background) { terminal[pair] = { foreground, background }; });
    struct Cell {
        std::pair<int, int> wanted;
        int pair;
        std::pair<int, int> shown;
    };
    // Draws the combinations as one frame; answers the cells as the refresh shows them.
    auto frame = [&](const std::vector<std::pair<int, int>>& combinations) {
        colours.startFrame();
        std::vector<Cell> cells;
        for (const auto& c : combinations) {
            const int pair = colours.pair(c.first, c.second);
            EXPECT_GE(pair, 16);
            EXPECT_LT(pair, 64);
            cells.push_back({ c, pair, terminal[pair] });
        }
        for (const auto& cell : cells)
            EXPECT_EQ(terminal[cell.pair], cell.shown) << "pair " << cell.pair << " was made again after a cell was drawn with it";
        return cells;
    };
    std::vector<std::pair<int, int>> all;
    // Foreground and background each run from -1, the terminal's own, to 7.
    for (int fg = -1; fg < 8; ++fg)
        for (int bg = -1; bg < 8; ++bg)
            all.emplace_back(fg, bg);
    const auto first = frame(all);
    // Those left without a pair of their own get the nearest there is.
    EXPECT_EQ(first.front().shown, first.front().wanted);
    EXPECT_NE(first.back().shown, first.back().wanted);
    EXPECT_EQ(first.back().shown.second, 7) << "white on white shown on the nearest pair with a white background";

    // The next frame's colours get pairs of their own again.
    const std::vector<std::pair<int, int>> later(all.end() - 10, all.end());
    for (const auto& cell : frame(later))
        EXPECT_EQ(cell.shown, cell.wanted);
}

}
