#include "console/pictures/PictureModes.h"

#include <cstdlib>
#include <string_view>

#include <sys/ioctl.h>
#include <unistd.h>

namespace console {

namespace {

PictureMode& held()
{
    static PictureMode mode;
    return mode;
}

bool& inlineHeld()
{
    static bool on = true;
    return on;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

PictureColours coloursFor(const TerminalAnswers& answers)
{
    if (answers.noColour || answers.colours < 8)
        return PictureColours::None;
    if (answers.colours >= (1 << 24))
        return PictureColours::Direct;
    if (answers.colours >= 256)
        return PictureColours::Palette;
    if (answers.colours >= 16)
        return PictureColours::Sixteen;
    return PictureColours::Eight;
}

}

double PictureMode::cellRatio() const
{
    const bool graphics = output == PictureOutput::Kitty || output == PictureOutput::Iterm2 || output == PictureOutput::Sixels;
    return graphics && cellWidth > 0 && cellHeight > 0 ? static_cast<double>(cellHeight) / cellWidth : 2.0;
}

PictureMode PictureModes::choose(const TerminalAnswers& answers)
{
    if (!answers.fullScreen || answers.term.empty() || answers.term == "dumb")
        return {};
    PictureMode mode { PictureOutput::Symbols, coloursFor(answers) };
    if (!worthAsking(answers))
        return mode;
    if (answers.pixelWidth > 0 && answers.pixelHeight > 0 && answers.columns > 0 && answers.rows > 0) {
        mode.cellWidth = answers.pixelWidth / answers.columns;
        mode.cellHeight = answers.pixelHeight / answers.rows;
        if (mode.cellWidth <= 0 || mode.cellHeight <= 0)
            mode.cellWidth = mode.cellHeight = 0;
    }
    if (answers.kittyWindow || answers.term == "xterm-kitty" || answers.kittyGraphics)
        mode.output = PictureOutput::Kitty;
    else if (answers.termProgram == "iTerm.app" || answers.termProgram == "WezTerm")
        mode.output = PictureOutput::Iterm2;
    // Sixels are pixels, not cells: without the cell's size a picture could
    // run past the space kept for it.
    else if ((startsWith(answers.term, "foot") || startsWith(answers.term, "mlterm") || answers.sixelGraphics) && mode.cellWidth > 0)
        mode.output = PictureOutput::Sixels;
    // A terminal that draws graphics shows the 256 colours at least, whatever
    // its description tells curses (TERM=xterm says 8): the symbols that
    // stand in for its pictures keep them (the console writes them itself
    // where curses cannot).
    if (mode.output != PictureOutput::Symbols && mode.colours < PictureColours::Palette)
        mode.colours = PictureColours::Palette;
    return mode;
}

bool PictureModes::worthAsking(const TerminalAnswers& answers)
{
    // A multiplexer passes graphics through only when set up to, and keeps
    // none of them in its own copy of the screen: symbols are safe there.
    // Graphics are pictures in colour, which NO_COLOR turns down.
    return answers.fullScreen && !answers.term.empty() && answers.term != "dumb" && !answers.tmux
        && !startsWith(answers.term, "tmux") && !startsWith(answers.term, "screen") && !answers.noColour;
}

TerminalAnswers PictureModes::fromEnvironment(bool fullScreen, int colours, int keys)
{
    auto text = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    TerminalAnswers answers;
    answers.fullScreen = fullScreen;
    answers.term = text("TERM");
    answers.termProgram = text("TERM_PROGRAM");
    answers.kittyWindow = !text("KITTY_WINDOW_ID").empty();
    answers.tmux = !text("TMUX").empty();
    // Any value but the empty one turns colour off.
    answers.noColour = !text("NO_COLOR").empty();
    answers.colours = colours;
    winsize size {};
    // Asked of the keys' end: in full screen standard output goes to the log.
    if (fullScreen && ioctl(keys, TIOCGWINSZ, &size) == 0) {
        answers.pixelWidth = size.ws_xpixel;
        answers.pixelHeight = size.ws_ypixel;
        answers.columns = size.ws_col;
        answers.rows = size.ws_row;
    }
    return answers;
}

const PictureMode& PictureModes::current()
{
    return held();
}

void PictureModes::setCurrent(PictureMode mode)
{
    held() = mode;
}

bool PictureModes::inlinePictures()
{
    return inlineHeld();
}

void PictureModes::setInlinePictures(bool on)
{
    inlineHeld() = on;
}

}
