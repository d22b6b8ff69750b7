#pragma once

#include <string>

namespace console {

// How pictures reach this terminal.
enum class PictureOutput {
    // No picture, only which one is there (line mode, a dumb terminal).
    Name,
    // Unicode block symbols in the screen's own cells.
    Symbols,
    // A graphics protocol the terminal is known to answer.
    Kitty,
    Iterm2,
    Sixels,
};

// The colours the symbols may use.
enum class PictureColours {
    None,
    Eight,
    Sixteen,
    // The 256-colour palette past its first sixteen, which users restyle.
    Palette,
    Direct,
};

struct PictureMode {
    PictureOutput output = PictureOutput::Name;
    PictureColours colours = PictureColours::None;
    // A cell's size in pixels, as the terminal reports it; 0 when unknown.
    int cellWidth = 0;
    int cellHeight = 0;

    bool operator==(const PictureMode&) const = default;
    // How many times as tall as wide a protocol's picture takes its cells:
    // the terminal's own cells where it told them, else twice.
    double cellRatio() const;
};

// What the terminal told us about itself: its environment, and the colours
// curses found.
struct TerminalAnswers {
    bool fullScreen = false;
    std::string term;
    std::string termProgram;
    bool kittyWindow = false;
    // What the terminal answered when asked (TerminalQuery).
    bool kittyGraphics = false;
    bool sixelGraphics = false;
    bool tmux = false;
    bool noColour = false;
    // Colours curses can show; 0 without colour.
    int colours = 0;
    // The window's size in pixels and cells, when the terminal tells.
    int pixelWidth = 0;
    int pixelHeight = 0;
    int columns = 0;
    int rows = 0;
};

// Chooses the best picture output the terminal offers, and holds the one in
// use, which the drawers read. Line mode and tests keep Name until told.
class PictureModes {
public:
    static PictureMode choose(const TerminalAnswers& answers);
    // Whether asking the terminal could change the choice: not in line
    // mode, a multiplexer, a dumb terminal or under NO_COLOR.
    static bool worthAsking(const TerminalAnswers& answers);
    // TERM, TERM_PROGRAM, KITTY_WINDOW_ID, TMUX and NO_COLOR, and the
    // window's size from the terminal the keys come from.
    static TerminalAnswers fromEnvironment(bool fullScreen, int colours, int keys = 0);

    static const PictureMode& current();
    static void setCurrent(PictureMode mode);

    // Whether the pictures in posts and messages are drawn where the terminal
    // draws pictures; off, each is named on one line (for slow links).
    static bool inlinePictures();
    static void setInlinePictures(bool on);
};

}
