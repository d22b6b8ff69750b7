#include "console/CursesConsole.h"

#include "console/Presenter.h"
#include "kit/base/Text.h"

#include "kit/ui/View.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <unistd.h>

namespace console {

namespace {

constexpr unsigned kEscape = 27;
constexpr unsigned kTab = 9;

std::string utf8(unsigned cp)
{
    std::string out;
    if (cp <= 0x10FFFF)
        kit::appendUtf8(out, cp);
    return out;
}

// The terminal's nearest colour pair (1 to 6) for a kit colour.
short pairFor(const kit::Color& c)
{
    const double hi = std::max({ c.r, c.g, c.b });
    const double lo = std::min({ c.r, c.g, c.b });
    double hue = 0;
    if (hi - lo > 1e-9) {
        if (hi == c.r)
            hue = std::fmod((c.g - c.b) / (hi - lo), 6.0);
        else if (hi == c.g)
            hue = (c.b - c.r) / (hi - lo) + 2;
        else
            hue = (c.r - c.g) / (hi - lo) + 4;
        hue *= 60;
        if (hue < 0)
            hue += 360;
    }
    // red, yellow, green, cyan, blue, magenta around the circle
    static constexpr short pairs[] = { 1, 2, 3, 4, 5, 6 };
    return pairs[static_cast<int>(std::lround(hue / 60)) % 6];
}

attr_t attrsOf(const TextAttr& a, bool colours)
{
    attr_t out = A_NORMAL;
    if (a.bold)
        out |= A_BOLD;
    if (a.italic)
        out |= A_ITALIC;
    if (a.underline)
        out |= A_UNDERLINE;
    if (a.reverse)
        out |= A_REVERSE;
    if (a.dim)
        out |= A_DIM;
    if (a.colour && colours)
        out |= COLOR_PAIR(pairFor(*a.colour));
    return out;
}

bool isBackspace(int status, unsigned key)
{
    return (status == KEY_CODE_YES && key == KEY_BACKSPACE) || (status == OK && (key == 127 || key == 8));
}

bool isEnter(int status, unsigned key)
{
    return (status == KEY_CODE_YES && key == KEY_ENTER) || (status == OK && (key == '\n' || key == '\r'));
}

}

CursesConsole::CursesConsole(Presenter& presenter, std::function<void()> quit)
    : presenter_(presenter)
    , actions_(presenter)
    , interpreter_(actions_)
    , quit_(std::move(quit))
{
}

CursesConsole::~CursesConsole()
{
    stop();
}

void CursesConsole::start()
{
    if (started_)
        return;
    started_ = true;
    // Only the character type follows the user's locale: numbers written
    // into requests and files must keep the C locale's form.
    std::setlocale(LC_CTYPE, "");
    initscr();
    // Ctrl-C and Ctrl-Z stay signals: they end and stop the program as on any terminal.
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    curs_set(0);
    if (has_colors()) {
        start_color();
        use_default_colors();
        const short colours[] = { COLOR_RED, COLOR_YELLOW, COLOR_GREEN, COLOR_CYAN, COLOR_BLUE, COLOR_MAGENTA };
        for (short i = 0; i < 6; ++i)
            init_pair(static_cast<short>(i + 1), colours[i], -1);
        colours_ = true;
    }
    presenter_.setColumns(COLS);
    kit::RunLoop::main().addSource(this);
    dirty_ = true;
}

void CursesConsole::stop()
{
    if (!started_)
        return;
    started_ = false;
    kit::RunLoop::main().removeSource(this);
    endwin();
}

void CursesConsole::suspend()
{
    if (started_)
        endwin();
}

void CursesConsole::resume()
{
    if (!started_)
        return;
    refresh();
    clearok(curscr, TRUE);
    draw(true);
}

void CursesConsole::collect(std::vector<pollfd>& fds, double& timeoutSeconds)
{
    fds.push_back(pollfd { STDIN_FILENO, POLLIN, 0 });
    // Look at the program's screens a few times a second: replies change them.
    timeoutSeconds = std::min(timeoutSeconds, 0.2);
}

void CursesConsole::dispatch(std::span<const pollfd>)
{
    if (!started_)
        return;
    wint_t key = 0;
    int status;
    bool any = false;
    // A resize arrives as a key too, after the signal broke the wait.
    while (started_ && (status = get_wch(&key)) != ERR) {
        any = true;
        handleKey(status, static_cast<unsigned>(key));
    }
    if (started_)
        draw(any);
}

void CursesConsole::setMessage(std::string message)
{
    // One line: the first of a longer text.
    if (auto nl = message.find('\n'); nl != std::string::npos)
        message.erase(nl);
    message_ = std::move(message);
}

void CursesConsole::handleKey(int status, unsigned key)
{
    if (status == KEY_CODE_YES && key == KEY_RESIZE) {
        presenter_.setColumns(COLS);
        dirty_ = true;
        return;
    }
    if (mode_ == Mode::Prompt)
        handlePrompt(status, key);
    else if (actions_.canType())
        handleField(status, key);
    else
        handleNormal(status, key);
    presenter_.render();
}

void CursesConsole::handleNormal(int status, unsigned key)
{
    const auto& frame = presenter_.frame();
    const bool overlay = !frame.alert.expired() || !frame.sheet.expired();
    std::string result;
    if (status == KEY_CODE_YES) {
        switch (key) {
        case KEY_UP:
            result = actions_.moveCursor(-1);
            break;
        case KEY_DOWN:
            result = actions_.moveCursor(1);
            break;
        case KEY_PPAGE:
            result = actions_.moveCursor(-std::max(1, (LINES - 6) / 2));
            break;
        case KEY_NPAGE:
            result = actions_.moveCursor(std::max(1, (LINES - 6) / 2));
            break;
        case KEY_HOME:
            result = actions_.moveCursorTo(1);
            break;
        case KEY_END:
            result = actions_.moveCursorTo(static_cast<int>(frame.rows.size()));
            break;
        case KEY_RIGHT:
        case KEY_ENTER:
            result = actions_.openRow();
            break;
        case KEY_LEFT:
        case KEY_BACKSPACE:
            result = actions_.back();
            break;
        default:
            return;
        }
        setMessage(result);
        return;
    }
    if (key >= '1' && key <= '9') {
        const std::string n(1, static_cast<char>(key));
        result = overlay ? actions_.press(n) : actions_.chooseTab(n);
    } else if (isEnter(status, key) || key == 'o') {
        result = actions_.openRow();
    } else if (isBackspace(status, key) || key == 'b') {
        result = actions_.back();
    } else if (key == kEscape) {
        result = actions_.cancel();
    } else if (key == 'k') {
        result = actions_.moveCursor(-1);
    } else if (key == 'j') {
        result = actions_.moveCursor(1);
    } else if (key == '[') {
        result = actions_.pressBarButton(true);
    } else if (key == ']') {
        result = actions_.pressBarButton(false);
    } else if (key == kTab || key == 'f') {
        nextField();
        return;
    } else if (key == 'r') {
        result = actions_.refresh();
    } else if (key == 's') {
        result = actions_.send();
    } else if (key == ':') {
        mode_ = Mode::Prompt;
        prompt_.clear();
        return;
    } else if (key == 'g') {
        mode_ = Mode::Prompt;
        prompt_ = "url ";
        return;
    } else if (key == 'l') {
        mode_ = Mode::Prompt;
        prompt_ = "link ";
        return;
    } else if (key == '?') {
        result = "keys: arrows move, Enter opens, Left goes back, 1-9 tabs, [ ] bar buttons, Tab fields, :help for commands";
    } else if (key == 'q' || key == 3) {
        if (quit_)
            quit_();
        return;
    } else {
        return;
    }
    setMessage(result);
}

void CursesConsole::handleField(int status, unsigned key)
{
    std::string result;
    if (key == kEscape && status == OK) {
        result = actions_.leaveField();
    } else if (isBackspace(status, key)) {
        result = actions_.erase();
    } else if (isEnter(status, key)) {
        result = actions_.pressReturn();
    } else if (status == OK && key == kTab) {
        nextField();
        return;
    } else if (status == KEY_CODE_YES && (key == KEY_UP || key == KEY_DOWN)) {
        result = actions_.leaveField();
    } else if (status == OK && key >= 0x20 && key != 0x7F) {
        result = actions_.type(utf8(key));
    } else {
        return;
    }
    setMessage(result);
}

void CursesConsole::handlePrompt(int status, unsigned key)
{
    if (status == OK && key == kEscape) {
        mode_ = Mode::Normal;
        return;
    }
    if (isBackspace(status, key)) {
        if (prompt_.empty()) {
            mode_ = Mode::Normal;
            return;
        }
        std::size_t cut = prompt_.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(prompt_[cut]) & 0xC0) == 0x80)
            --cut;
        prompt_.erase(cut);
        return;
    }
    if (isEnter(status, key)) {
        mode_ = Mode::Normal;
        runCommand(prompt_);
        return;
    }
    if (status == OK && key >= 0x20 && key != 0x7F)
        prompt_ += utf8(key);
}

void CursesConsole::runCommand(const std::string& line)
{
    auto result = interpreter_.execute(line);
    if (result.quit) {
        if (quit_)
            quit_();
        return;
    }
    setMessage(result.message);
}

void CursesConsole::nextField()
{
    const auto& fields = presenter_.frame().fields;
    if (fields.empty()) {
        setMessage("no fields here");
        return;
    }
    auto current = kit::View::firstResponder();
    int at = -1;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i)
        if (current && fields[static_cast<std::size_t>(i)].lock() == current)
            at = i;
    setMessage(actions_.field((at + 1) % static_cast<int>(fields.size()) + 1));
}

std::string CursesConsole::helpLine() const
{
    std::vector<const char*> keys;
    const auto& frame = presenter_.frame();
    if (mode_ == Mode::Prompt)
        keys = { "command: Enter runs it", "Esc cancels", ":help lists them" };
    else if (actions_.canType())
        keys = { "typing: Enter return", "Tab next field", "Esc leave the field" };
    else if (!frame.alert.expired() || !frame.sheet.expired())
        keys = { "1-9 press a button", "Tab its field", "Esc cancel", "q quit" };
    else
        keys = { "arrows move", "Enter open", "Left back", "1-9 tab", "[ ] bar buttons", "Tab field", "r refresh", "s send",
            ": command", "? help", "q quit" };
    // As many as fit, the most useful first.
    std::string line;
    for (const char* key : keys) {
        const std::string next = line.empty() ? std::string(key) : line + "  " + key;
        if (TextLine::columns(next) >= COLS)
            break;
        line = next;
    }
    return line;
}

void CursesConsole::draw(bool force)
{
    const auto& frame = presenter_.render();
    const int height = std::max(1, LINES - 2);
    std::pair<int, int> highlight;
    auto lines = frame.compose(height, &scroll_, &highlight);

    // Draw only when something changed.
    std::string signature = std::to_string(COLS) + "x" + std::to_string(LINES) + "|" + message_ + "|" + prompt_ + "|"
        + std::to_string(static_cast<int>(mode_)) + "|" + std::to_string(highlight.first) + "," + std::to_string(highlight.second) + "\n";
    for (const auto& line : lines) {
        for (const auto& span : line.spans()) {
            signature += span.text;
            signature += '\x1f';
            signature += std::to_string(attrsOf(span.attr, true));
        }
        signature += '\n';
    }
    if (!force && !dirty_ && signature == lastDrawn_)
        return;
    lastDrawn_ = std::move(signature);
    dirty_ = false;

    erase();
    for (int y = 0; y < static_cast<int>(lines.size()) && y < height; ++y) {
        const bool lit = y >= highlight.first && y < highlight.first + highlight.second;
        TextLine line = lit ? lines[static_cast<std::size_t>(y)].padded(COLS) : lines[static_cast<std::size_t>(y)];
        move(y, 0);
        for (const auto& span : line.spans()) {
            TextAttr attr = span.attr;
            attr.reverse = attr.reverse != lit;
            attrset(attrsOf(attr, colours_));
            addstr(span.text.c_str());
        }
        attrset(A_NORMAL);
    }
    // The status line: the prompt being typed, or the last message.
    move(LINES - 2, 0);
    clrtoeol();
    if (mode_ == Mode::Prompt) {
        addstr((":" + prompt_).c_str());
    } else if (!message_.empty()) {
        attrset(A_BOLD);
        addstr(TextLine(message_).clipped(COLS).plain().c_str());
        attrset(A_NORMAL);
    }
    move(LINES - 1, 0);
    attrset(A_REVERSE);
    addstr(TextLine(helpLine()).padded(COLS - 1).plain().c_str());
    attrset(A_NORMAL);
    if (mode_ == Mode::Prompt) {
        curs_set(1);
        move(LINES - 2, std::min(COLS - 1, 1 + TextLine::columns(prompt_)));
    } else {
        curs_set(0);
    }
    refresh();
}

}
