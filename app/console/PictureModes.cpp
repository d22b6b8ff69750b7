#include "console/PictureModes.h"

#include <cstdlib>
#include <string_view>

namespace console {

namespace {

PictureMode& held()
{
    static PictureMode mode;
    return mode;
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

PictureMode PictureModes::choose(const TerminalAnswers& answers)
{
    if (!answers.fullScreen || answers.term.empty() || answers.term == "dumb")
        return {};
    PictureMode mode { PictureOutput::Symbols, coloursFor(answers) };
    // A multiplexer passes graphics through only when set up to, and keeps
    // none of them in its own copy of the screen: symbols are safe there.
    // Graphics are pictures in colour, which NO_COLOR turns down.
    if (answers.tmux || startsWith(answers.term, "tmux") || startsWith(answers.term, "screen") || answers.noColour)
        return mode;
    if (answers.kittyWindow || answers.term == "xterm-kitty")
        mode.output = PictureOutput::Kitty;
    else if (answers.termProgram == "iTerm.app" || answers.termProgram == "WezTerm")
        mode.output = PictureOutput::Iterm2;
    else if (startsWith(answers.term, "foot") || startsWith(answers.term, "mlterm"))
        mode.output = PictureOutput::Sixels;
    return mode;
}

TerminalAnswers PictureModes::fromEnvironment(bool fullScreen, int colours)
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

}
