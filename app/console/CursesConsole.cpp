/*
 * Runs the program's full-screen terminal front end on curses for the presenter. start sets curses
 * up over the input object's key stream, joins the main run loop and starts the redraw, which
 * calls paint with each new frame. On each wake, dispatch first pumps the terminal, taking answers
 * to the graphics questions and noticing a hang-up. It then reads every queued key, gathering
 * typed text, and routes each key by mode_ and by whether a field takes typing; the handlers act
 * through actions_ and viewport_ and leave their result in status_. paint draws the body, help or
 * prompt through curses and hands pictures and colours curses cannot show to graphics_, whose
 * escape bytes follow the refresh. stop, suspend and editInEditor each remove pictures before
 * endwin.
 */
#include "console/CursesConsole.h"

#include "console/ExternalEditor.h"
#include "console/Lines.h"
#include "console/PictureModes.h"
#include "console/Presenter.h"
#include "console/TerminalQuery.h"
#include "console/TextInput.h"

#include "kit/base/Log.h"
#include "kit/base/Text.h"
#include "kit/ui/Display.h"
#include "kit/ui/TextView.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

// Defined before curses.h so its wide-character calls, get_wch and the wint_t key it fills, are
// declared.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <csignal>

#include <cerrno>
#include <cstdio>

#include <pthread.h>
#include <unistd.h>

namespace console {

namespace {

// The byte a lone Esc key gives; with set_escdelay(25) in start, curses reports it once 25 ms pass
// with no sequence following.
constexpr unsigned kEscape = 27;
constexpr unsigned kTab = 9;

// Keeps the low five bits, the code a Ctrl chord sends: 'L' (0x4C) gives 12, and 'l' (0x6C) gives
// 12 too, so case does not matter.
constexpr unsigned ctrl(char c)
{
    return static_cast<unsigned>(c) & 0x1F;
}

// Turns a code point read by get_wch into UTF-8 bytes, so typed text, the prompt and messages all
// stay UTF-8 strings.
std::string utf8(unsigned cp)
{
    std::string out;
    kit::appendUtf8(out, static_cast<char32_t>(cp));
    return out;
}

// The terminal's nearest colour pair (1 to 6) for a kit colour.
short pairFor(const kit::Color& c)
{
    // The hue of the colour on a 0 to 360 circle, from the largest and smallest channel; a grey,
    // whose channels are equal, keeps hue 0 and maps to pair 1.
    const double hi = std::max({ c.r, c.g, c.b });
    const double lo = std::min({ c.r, c.g, c.b });
    double hue = 0;
    if (hi - lo > 1e-9) {
        // When two channels tie for the largest, red is tested first, then green.
        if (hi == c.r)
            hue = std::fmod((c.g - c.b) / (hi - lo), 6.0);
        else if (hi == c.g)
            hue = (c.b - c.r) / (hi - lo) + 2;
        else
            hue = (c.r - c.g) / (hi - lo) + 4;
        hue *= 60;
        // fmod keeps the sign, so a red-led colour with more blue than green comes out negative
        // and is moved onto the circle.
        if (hue < 0)
            hue += 360;
    }
    // red, yellow, green, cyan, blue, magenta around the circle
    static constexpr short pairs[] = { 1, 2, 3, 4, 5, 6 };
    // Each pair covers 60 degrees centred on its hue. Example: orange (1, 0.5, 0) gives 0.5 * 60 =
    // 30, lround(0.5) = 1, pair 2 (yellow); 350 gives lround(5.83) = 6, and % 6 wraps it to pair 1
    // (red).
    return pairs[static_cast<int>(std::lround(hue / 60)) % 6];
}

// Bytes curses does not know of (a picture's escape sequences), after what
// it has written.
void writeToTerminal(const std::string& bytes)
{
    // Nothing to write means no flush either.
    if (bytes.empty())
        return;
    // curses' own output sits in stdout's buffer; flushing first keeps the raw bytes after it on
    // the terminal.
    std::fflush(stdout);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Loops on short writes; a signal interrupting the write retries it, while any other error
        // or a zero-byte write drops the rest.
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// Maps each text flag to its curses attribute; a colour is added only when colours is true, as the
// nearest of the six pairs set up in start.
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

// The mode's name for the log line in readTerminal; the return after the switch serves only values
// outside the enum.
const char* outputName(PictureOutput output)
{
    switch (output) {
    case PictureOutput::Name:
        return "names";
    case PictureOutput::Symbols:
        return "symbols";
    case PictureOutput::Kitty:
        return "kitty graphics";
    case PictureOutput::Iterm2:
        return "iTerm2 graphics";
    case PictureOutput::Sixels:
        return "sixels";
    }
    return "symbols";
}

// Terminals send Backspace as the keypad code, DEL (127) or BS (8); all three count.
bool isBackspace(int status, unsigned key)
{
    return (status == KEY_CODE_YES && key == KEY_BACKSPACE) || (status == OK && (key == 127 || key == 8));
}

// nonl() in start makes Return arrive as '\r'; '\n' and the keypad Enter count as well.
bool isEnter(int status, unsigned key)
{
    return (status == KEY_CODE_YES && key == KEY_ENTER) || (status == OK && (key == '\n' || key == '\r'));
}

// Only plain characters: C0 controls, DEL and the C1 range 0x80 to 0x9F are left out, and function
// keys fail the OK test.
bool isPrintable(int status, unsigned key)
{
    return status == OK && key >= 0x20 && key != 0x7F && !(key >= 0x80 && key < 0xA0);
}

}

// Built once; helpLines walks it group by group to write the help screen.
const std::vector<CursesConsole::KeyGroup>& CursesConsole::keys()
{
    static const std::vector<KeyGroup> groups {
        { "Moving",
            {
                { "j, Down", "next row; in a page or a long row, the next line" },
                { "k, Up", "previous row; in a page or a long row, the previous line" },
                { "Space, PgDn", "a page down" },
                { "b, PgUp", "a page up" },
                { "g, Home", "first row, top of the page" },
                { "G, End", "last row, end of the page" },
            } },
        { "Acting",
            {
                { "Enter, l, Right", "open the row under the cursor; change the marked switch or choice, or press the marked button" },
                { "h, Left, Backspace", "back" },
                { "Esc", "close the alert, menu, pop-over or form on top (its cancel button)" },
                { "q", "leave the screen on top; on a first screen, quit" },
                { "Q, Ctrl-C", "quit at once" },
                { "1 to 9, 0", "choose that tab (0 the tenth); with an alert or menu up, press that button" },
                { "[ and ]", "the left and right buttons of the navigation bar (never Send or Cancel)" },
                { "Tab, Shift-Tab", "the next or previous field, then the buttons; never changes a control" },
                { "Space (on a field)", "flip the marked switch, take the next choice, press the marked button" },
                { "e", "write the marked text field in your editor (VISUAL, else EDITOR)" },
                { "r", "pull the list down to refresh it" },
                { "d", "swipe the row under the cursor: it says what would go, a second d deletes it" },
                { "v", "tap the text of the post under the cursor: the post on its own" },
                { "n, p", "the next or previous page of the list, from its top" },
                { "w", "hand the web page shown to your browser" },
                { "s", "send the message being written" },
                { "u", "go to an address (:url)" },
                { "L", "follow a numbered link (:link)" },
                { ":", "type a command (the line-mode commands below)" },
                { "Ctrl-L", "draw the screen again" },
                { "Ctrl-Z", "stop the program; fg brings it back" },
                { "?", "this help" },
            } },
        { "Typing in a field",
            {
                { "Enter", "the field's return key (a new line in a text)" },
                { "Tab, Esc", "the next field; leave the field" },
                { "Left, Right, Home, End", "move in the text" },
                { "Ctrl-A, Ctrl-E", "to the start or end of the line" },
                { "Backspace, Delete", "erase before or under the cursor" },
                { "Ctrl-U, Ctrl-K, Ctrl-W", "erase to the line's start, to its end, the word before" },
                { "Ctrl-X", "write the text in your editor; a text of several lines opens it by itself" },
            } },
    };
    return groups;
}

// redraw_ calls paint with each frame the presenter makes; the status starts with the note from
// the options, so it shows from the first paint.
CursesConsole::CursesConsole(Presenter& presenter, std::function<void()> quit, Options options)
    : presenter_(presenter)
    , actions_(presenter)
    , interpreter_(actions_)
    , quit_(std::move(quit))
    , options_(std::move(options))
    , redraw_(presenter, [this](const Frame& frame) { paint(frame); })
    , input_(STDIN_FILENO)
    , viewport_(actions_)
{
    status_.set(options_.note);
}

// stop does nothing unless start succeeded, so an object never started is destroyed without
// touching curses.
CursesConsole::~CursesConsole()
{
    stop();
}

// A second start is a no-op. A failure to open the input or to make the screen returns false with
// started_ still false, so stop will not call endwin.
bool CursesConsole::start()
{
    if (started_)
        return true;
    // Only the character type follows the user's locale: numbers written
    // into requests and files must keep the C locale's form.
    std::setlocale(LC_CTYPE, "");
    // Curses reads the keys from our queue, not from the terminal: the
    // terminal's answers are taken out first.
    if (!input_.open())
        return false;
    // newterm rather than initscr: a terminal curses does not know is an
    // answer, not an exit.
    SCREEN* screen = newterm(nullptr, stdout, input_.keys());
    if (!screen)
        return false;
    set_term(screen);
    // Set as soon as a screen exists, so stop and the destructor end it even if a later step
    // throws.
    started_ = true;
    // Ctrl-C and Ctrl-Z stay signals: they end and stop the program as on any terminal.
    cbreak();
    noecho();
    // Without the translation, Return reads as '\r', which isEnter accepts.
    nonl();
    keypad(stdscr, TRUE);
    // get_wch returns ERR at once on an empty queue; that ends dispatch's loop instead of blocking
    // the run loop.
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    // The cursor stays hidden except while a command is typed (see paint).
    curs_set(0);
    if (options_.colours && has_colors()) {
        start_color();
        use_default_colors();
        // Pairs 1 to 6 follow the order of pairFor's hue circle; background -1, allowed by
        // use_default_colors, keeps the terminal's own background.
        const short colours[] = { COLOR_RED, COLOR_YELLOW, COLOR_GREEN, COLOR_CYAN, COLOR_BLUE, COLOR_MAGENTA };
        for (short i = 0; i < 6; ++i)
            init_pair(static_cast<short>(i + 1), colours[i], -1);
        colours_ = true;
    }
    // With colours off the cell colours get no colours and no pairs to work with.
    cellColours_ = CellColours(colours_ ? COLORS : 0, colours_ ? COLOR_PAIRS : 0);
    // Nothing waits for the answers: they are read with the keys, and
    // graphics start when they come (see readTerminal).
    if (PictureModes::worthAsking(PictureModes::fromEnvironment(true, colours_ ? COLORS : 0)))
        writeToTerminal(TerminalQuery::questions());
    // The first choice goes by the environment and whatever answers are already in; readTerminal
    // chooses again when the questions are answered.
    choosePictures();
    presenter_.setColumns(COLS);
    // A first guess of the body's height; paint sets it from each frame's layout.
    presenter_.setViewportHeight(std::max(1, LINES - 6));
    // From here the run loop calls collect and dispatch for this object.
    kit::RunLoop::main().addSource(this);
    redraw_.start();
    redraw_.setNeedsPaint();
    return true;
}

void CursesConsole::stop()
{
    if (!started_)
        return;
    // Cleared first, so a paint or dispatch that comes later returns at once.
    started_ = false;
    removePictures();
    // The picture mode goes back to its default once the console no longer draws.
    PictureModes::setCurrent({});
    redraw_.stop();
    kit::RunLoop::main().removeSource(this);
    endwin();
}

// started_ stays true, so resume repaints and the run loop keeps this source.
void CursesConsole::suspend()
{
    if (!started_)
        return;
    // The shell may take the terminal back before this runs (it sees the
    // rest of the job stop first); giving the terminal its modes back from
    // the background would then stop the program half way, on SIGTTOU, and
    // the next continue would find it stopping again.
    sigset_t ttou;
    sigset_t old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    // SIGTTOU is blocked only around endwin, and the old mask comes back after it, so the stop
    // signal itself is not touched.
    pthread_sigmask(SIG_BLOCK, &ttou, &old);
    removePictures();
    endwin();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void CursesConsole::resume()
{
    if (!started_)
        return;
    // The terminal may have changed size while the program was stopped.
    repaintAll();
}

// refresh first brings curses' idea of the size up to date; clearok on curscr makes the next
// refresh write every cell, and forget makes the graphics layer send its pictures again, since
// clearing the screen may have wiped them.
void CursesConsole::repaintAll()
{
    refresh();
    clearok(curscr, TRUE);
    graphics_.forget();
    presenter_.setColumns(COLS);
    redraw_.setNeedsPaint();
}

// rows / 2 - 1 blank lines, then the name and a faint line centred and clipped to the width.
// Example: 80 columns, 24 rows: 11 blank lines, and a name 10 columns wide starts at column 35;
// fewer than 2 rows gives no blank lines.
std::vector<TextLine> CursesConsole::launchLines(const std::string& name, int columns, int rows)
{
    std::vector<TextLine> out(static_cast<std::size_t>(std::max(0, rows / 2 - 1)));
    auto centred = [columns](TextLine line) {
        const int left = std::max(0, (columns - line.width()) / 2);
        TextLine out(std::string(static_cast<std::size_t>(left), ' '));
        out.append(line);
        return out.clipped(columns);
    };
    out.push_back(centred(TextLine(name, TextAttr::strong())));
    out.push_back(centred(TextLine("starting\u2026", TextAttr::faint())));
    return out;
}

// Drawn straight through curses rather than through redraw_, so it shows before the presenter has
// a frame.
void CursesConsole::showLaunch(const std::string& name)
{
    if (!started_)
        return;
    erase();
    const auto lines = launchLines(name, COLS, LINES);
    // Rows past the bottom of the terminal are not drawn.
    for (int y = 0; y < static_cast<int>(lines.size()) && y < LINES; ++y) {
        move(y, 0);
        for (const auto& span : lines[static_cast<std::size_t>(y)].spans()) {
            attrset(attrsOf(span.attr, colours_));
            addstr(span.text.c_str());
        }
    }
    attrset(A_NORMAL);
    refresh();
}

void CursesConsole::choosePictures()
{
    // The environment's guess, with the terminal's own answers about kitty graphics and sixels
    // taking the place of its guess about them.
    auto answers = PictureModes::fromEnvironment(true, colours_ ? COLORS : 0);
    answers.kittyGraphics = query_.kitty();
    answers.sixelGraphics = query_.sixels();
    const PictureMode mode = PictureModes::choose(answers);
    PictureModes::setCurrent(mode);
    // A new layer for the chosen output, told to forget what it drew so everything is placed
    // again.
    graphics_ = GraphicsLayer(mode.output);
    graphics_.forget();
    // Shifting cells sideways would shift a picture's pixels with them.
    const bool protocol = mode.output == PictureOutput::Sixels || mode.output == PictureOutput::Iterm2;
    // With sixels or iTerm2 pictures on screen, curses is kept from inserting or deleting
    // characters to shift a line; it rewrites cells instead.
    idcok(stdscr, protocol ? FALSE : TRUE);
}

void CursesConsole::removePictures()
{
    // The layer's bytes to take down every picture it placed, written past curses.
    writeToTerminal(graphics_.removeAll());
}

void CursesConsole::showMessage(std::string message)
{
    // A warning that comes on its own leaves what the status said beside it.
    status_.add(std::move(message));
    redraw_.setNeedsPaint();
}

void CursesConsole::collect(std::vector<pollfd>& fds, double& timeoutSeconds)
{
    // Only the keys wake the console; changes of the program wake the redraw.
    input_.collect(fds, timeoutSeconds, kit::RunLoop::main().now());
}

bool CursesConsole::readTerminal()
{
    // One pass over the bytes come in: the terminal's answers are split from the keys, and a
    // hang-up is reported.
    auto pass = input_.pump(kit::RunLoop::main().now());
    bool changed = false;
    for (const auto& answer : pass.answers)
        changed = query_.take(answer) || changed;
    if (changed) {
        // New answers can change the picture mode, so pictures are chosen again and the whole
        // screen drawn anew.
        choosePictures();
        kit::Log::info(std::string("Console: the terminal answered; pictures as ") + outputName(PictureModes::current().output));
        repaintAll();
    }
    // terminalGone_ keeps quit_ from being called on more than one hang-up.
    if (pass.hungUp && !terminalGone_) {
        terminalGone_ = true;
        kit::Log::info("Console: the terminal is gone; quitting");
        if (quit_)
            quit_();
    }
    // false on hang-up: dispatch then reads no keys.
    return !pass.hungUp;
}

void CursesConsole::dispatch(std::span<const pollfd>)
{
    if (!started_ || !readTerminal())
        return;
    wint_t key = 0;
    int status;
    std::string typed;
    bool any = false;
    // Text typed or pasted into a field goes in at once, not a key at a time.
    auto flushTyped = [&] {
        if (typed.empty())
            return;
        actions_.forgetPending();
        setMessage(actions_.type(typed));
        typed.clear();
    };
    // A key read ahead, to tell a pasted line break from the Enter key.
    std::optional<std::pair<int, wint_t>> ahead;
    auto next = [&] {
        if (ahead) {
            std::tie(status, key) = *ahead;
            ahead.reset();
            return status != ERR;
        }
        // get_wch gives OK for a character, KEY_CODE_YES for a function key, or ERR when the queue
        // is empty.
        return (status = get_wch(&key)) != ERR;
    };
    // A resize arrives as a key too, after the signal broke the wait.
    while (started_ && next()) {
        any = true;
        const auto k = static_cast<unsigned>(key);
        // Only normal mode batches; the prompt and the help take their keys one by one.
        if (mode_ == Mode::Normal && (isPrintable(status, k) || isEnter(status, k))) {
            // Rendered first, so canType and the responder reflect the screen as it is now.
            presenter_.renderIfNeeded();
            if (actions_.canType() && isPrintable(status, k)) {
                typed += utf8(k);
                continue;
            }
            // Lines pasted into a field arrive with more keys right behind
            // their breaks: a one-line field takes a blank between them.
            if (actions_.canType() && !typed.empty()) {
                wint_t following = 0;
                const int followingStatus = get_wch(&following);
                ahead = std::make_pair(followingStatus, following);
                if (followingStatus != ERR) {
                    auto input = TextInput::of(kit::View::firstResponder());
                    typed += input && input->isMultiline() ? "\n" : " ";
                    continue;
                }
            }
        }
        // Text typed so far lands in the field before the next key acts on it.
        flushTyped();
        // The screen an alert or sheet covers, taken before the key so keyboardAfterOverlay can
        // tell if that overlay has gone.
        const auto before = screenUnderOverlay();
        handleKey(status, k);
        keyboardAfterOverlay(before);
        // A page turned by the key starts the viewport at the top of the new page.
        if (actions_.takePageTurn())
            viewport_.toTop(presenter_.frame());
    }
    flushTyped();
    // Nothing read means nothing changed: no responder check and no repaint.
    if (!any)
        return;
    watchResponder();
    redraw_.setNeedsPaint();
}

// Null unless an alert or a sheet is up; then the window's visible controller, the screen under
// it.
std::shared_ptr<kit::ViewController> CursesConsole::screenUnderOverlay()
{
    presenter_.renderIfNeeded();
    const auto& frame = presenter_.frame();
    if (frame.alert.expired() && frame.sheet.expired())
        return nullptr;
    return presenter_.window().visibleViewController();
}

void CursesConsole::keyboardAfterOverlay(const std::shared_ptr<kit::ViewController>& screen)
{
    if (!screen)
        return;
    presenter_.renderIfNeeded();
    const auto& frame = presenter_.frame();
    // Only when the overlay is gone, the same screen shows again and a field is still being
    // edited.
    if (!frame.alert.expired() || !frame.sheet.expired() || presenter_.window().visibleViewController() != screen
        || !ConsoleActions::isEditing())
        return;
    // The keyboard does not go to a field of the screen the alert covered:
    // the next keys are keys, and Enter types into the marked field.
    auto field = kit::View::firstResponder();
    // The field stays marked as the focus but no longer takes keys; it is marked only if it gives
    // up the keyboard.
    if (field && field->resignFirstResponder())
        presenter_.setFocus(field);
}

void CursesConsole::setMessage(std::string message)
{
    status_.set(std::move(message));
}

void CursesConsole::handleKey(int status, unsigned key)
{
    // A resize is handled before rendering: the picture mode, the width and a full repaint all
    // follow the new size.
    if (status == KEY_CODE_YES && key == KEY_RESIZE) {
        choosePictures();
        presenter_.setColumns(COLS);
        repaintAll();
        return;
    }
    // The keys act on what the screen shows now.
    presenter_.renderIfNeeded();
    // Ctrl-L repaints in every mode, the prompt and the help included.
    if (status == OK && key == ctrl('L')) {
        repaintAll();
        return;
    }
    // The help and the prompt take keys before a field does; a field that takes typing gets every
    // key in normal mode.
    if (mode_ == Mode::Help)
        handleHelp(status, key);
    else if (mode_ == Mode::Prompt)
        handlePrompt(status, key);
    else if (actions_.canType())
        handleField(status, key);
    else
        handleNormal(status, key);
}

void CursesConsole::handleNormal(int status, unsigned key)
{
    const auto& frame = presenter_.frame();
    const bool overlay = !frame.alert.expired() || !frame.sheet.expired();
    std::string result;
    // A question waits for its own key only.
    if (!(status == OK && (key == 'd' || key == 'q' || key == kEscape)))
        actions_.forgetPending();
    // Function keys; the arrows and paging go straight to the viewport, and unknown ones are
    // ignored without touching the message.
    if (status == KEY_CODE_YES) {
        switch (key) {
        case KEY_UP:
            step(&BodyViewport::up);
            return;
        case KEY_DOWN:
            step(&BodyViewport::down);
            return;
        case KEY_PPAGE:
            step(&BodyViewport::pageUp);
            return;
        case KEY_NPAGE:
            step(&BodyViewport::pageDown);
            return;
        case KEY_HOME:
            step(&BodyViewport::toTop);
            return;
        case KEY_END:
            step(&BodyViewport::toEnd);
            return;
        case KEY_RIGHT:
        case KEY_ENTER:
            // A marked switch, choice or button is acted on first; with nothing marked the row
            // under the cursor opens.
            if (!actions_.activateFocus(result))
                result = actions_.openRow();
            break;
        case KEY_LEFT:
        case KEY_BACKSPACE:
            result = actions_.back();
            break;
        case KEY_BTAB:
            result = actions_.focusNextField(-1);
            break;
        default:
            return;
        }
        setMessage(result);
        return;
    }
    if (key >= '0' && key <= '9') {
        // 0 stands for the tenth; over an alert or sheet the digit presses a button, otherwise it
        // picks a tab.
        const std::string n = key == '0' ? "10" : std::string(1, static_cast<char>(key));
        result = overlay ? actions_.press(n) : actions_.chooseTab(n);
    } else if (isEnter(status, key) || key == 'l' || key == 'o') {
        if (!actions_.activateFocus(result))
            result = actions_.openRow();
    } else if (key == ' ') {
        // Space acts on the marked control, and pages down only when there is none.
        if (!actions_.activateFocus(result)) {
            step(&BodyViewport::pageDown);
            return;
        }
    } else if (isBackspace(status, key) || key == 'h') {
        result = actions_.back();
    } else if (key == kEscape) {
        // Esc first only takes the mark off the focused control; the next Esc closes what is on
        // top.
        if (presenter_.focusedObject()) {
            presenter_.setFocus({});
            return;
        }
        actions_.closeTop(result);
    } else if (key == 'j') {
        step(&BodyViewport::down);
        return;
    } else if (key == 'k') {
        step(&BodyViewport::up);
        return;
    } else if (key == 'b') {
        step(&BodyViewport::pageUp);
        return;
    } else if (key == 'g') {
        step(&BodyViewport::toTop);
        return;
    } else if (key == 'G') {
        step(&BodyViewport::toEnd);
        return;
    } else if (key == '[') {
        result = actions_.pressBarButtonByKey(true);
    } else if (key == ']') {
        result = actions_.pressBarButtonByKey(false);
    } else if (key == kTab || key == 'f') {
        result = actions_.focusNextField(1);
    } else if (key == 'e') {
        // The marked field first, else the field in the row under the cursor.
        auto field = presenter_.focus();
        if (!field)
            field = actions_.rowField();
        if (!field) {
            result = "no text field here: Tab to one first";
        } else {
            editInEditor(field);
            return;
        }
    } else if (key == 'r') {
        result = actions_.refresh();
    } else if (key == 'd') {
        result = actions_.deleteRow();
    } else if (key == 's') {
        result = actions_.send();
    } else if (key == 'v') {
        result = actions_.tapPostBody();
    } else if (key == 'n' || key == 'p') {
        result = actions_.turnPage(key == 'n' ? 1 : -1);
    } else if (key == 'w') {
        result = actions_.openPageInBrowser();
    } else if (key == ':') {
        // The prompt starts empty for ':', or holds the command word for u and L so only the
        // argument is typed.
        mode_ = Mode::Prompt;
        prompt_.clear();
        return;
    } else if (key == 'u') {
        mode_ = Mode::Prompt;
        prompt_ = "url ";
        return;
    } else if (key == 'L') {
        mode_ = Mode::Prompt;
        prompt_ = "link ";
        return;
    } else if (key == '?') {
        openHelp();
        return;
    } else if (key == 'q') {
        // q leaves the top screen; only when nothing was left and this is the first screen does it
        // quit, otherwise the result is shown.
        if (!actions_.leaveScreen(result) && actions_.isOnFirstScreen()) {
            if (quit_)
                quit_();
            return;
        }
    } else if (key == 'Q' || key == ctrl('C')) {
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
    // Leaving, Tab, Enter and the editor work without a text input; the editing keys below need
    // one and are ignored when the responder is not one.
    auto input = TextInput::of(kit::View::firstResponder());
    std::string result;
    if (status == OK && key == kEscape) {
        result = actions_.leaveField();
    } else if (isBackspace(status, key)) {
        result = actions_.erase();
    } else if (isEnter(status, key)) {
        result = actions_.pressReturn();
    } else if (status == OK && key == kTab) {
        result = actions_.focusNextField(1);
    } else if (status == KEY_CODE_YES && key == KEY_BTAB) {
        result = actions_.focusNextField(-1);
    } else if (status == KEY_CODE_YES && (key == KEY_UP || key == KEY_DOWN)) {
        // Up or Down leaves the field, so the next arrow moves through rows again.
        result = actions_.leaveField();
    } else if (status == OK && key == ctrl('X')) {
        editInEditor(kit::View::firstResponder());
        return;
    } else if (!input) {
        return;
    } else if ((status == KEY_CODE_YES && key == KEY_LEFT) || (status == OK && key == ctrl('B'))) {
        input->moveLeft();
    } else if ((status == KEY_CODE_YES && key == KEY_RIGHT) || (status == OK && key == ctrl('F'))) {
        input->moveRight();
    } else if ((status == KEY_CODE_YES && key == KEY_HOME) || (status == OK && key == ctrl('A'))) {
        input->moveToLineStart();
    } else if ((status == KEY_CODE_YES && key == KEY_END) || (status == OK && key == ctrl('E'))) {
        input->moveToLineEnd();
    } else if ((status == KEY_CODE_YES && key == KEY_DC) || (status == OK && key == ctrl('D'))) {
        input->eraseForward();
    } else if (status == OK && key == ctrl('U')) {
        input->eraseToLineStart();
    } else if (status == OK && key == ctrl('K')) {
        input->eraseToLineEnd();
    } else if (status == OK && key == ctrl('W')) {
        input->eraseWordBackward();
    } else if (isPrintable(status, key)) {
        result = actions_.type(utf8(key));
    } else {
        return;
    }
    setMessage(result);
}

void CursesConsole::handlePrompt(int status, unsigned key)
{
    // Esc or Ctrl-G drops the command without running it.
    if (status == OK && (key == kEscape || key == ctrl('G'))) {
        mode_ = Mode::Normal;
        return;
    }
    if (isBackspace(status, key)) {
        // Backspace on an empty prompt leaves the prompt, as Esc does.
        if (prompt_.empty()) {
            mode_ = Mode::Normal;
            return;
        }
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so a whole character goes. Example:
        // a two-byte character alone: size 2, cut 1 is a continuation byte, cut moves to 0, and
        // the prompt empties.
        std::size_t cut = prompt_.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(prompt_[cut]) & 0xC0) == 0x80)
            --cut;
        prompt_.erase(cut);
        return;
    }
    if (status == OK && key == ctrl('U')) {
        prompt_.clear();
        return;
    }
    // Trailing spaces go first, then the word before them.
    if (status == OK && key == ctrl('W')) {
        while (!prompt_.empty() && prompt_.back() == ' ')
            prompt_.pop_back();
        while (!prompt_.empty() && prompt_.back() != ' ')
            prompt_.pop_back();
        return;
    }
    if (isEnter(status, key)) {
        // Back to normal before running, so a command that opens the help or another prompt keeps
        // the mode it sets.
        mode_ = Mode::Normal;
        runCommand(prompt_);
        return;
    }
    if (isPrintable(status, key))
        prompt_ += utf8(key);
}

void CursesConsole::handleHelp(int status, unsigned key)
{
    // Two rows for the key line and one status row. scrollTo keeps the top between 0 and total -
    // height: with 60 lines and 22 rows, End asks for 60 and gets 38.
    const int height = std::max(1, LINES - 2);
    const int total = static_cast<int>(helpLines(options_.note, options_.logPath).size());
    auto scrollTo = [&](int top) { helpTop_ = std::clamp(top, 0, std::max(0, total - height)); };
    if (status == KEY_CODE_YES) {
        switch (key) {
        case KEY_UP:
            scrollTo(helpTop_ - 1);
            break;
        case KEY_DOWN:
            scrollTo(helpTop_ + 1);
            break;
        case KEY_PPAGE:
            // A page moves height - 1 rows, so one row of the last page stays in view.
            scrollTo(helpTop_ - height + 1);
            break;
        case KEY_NPAGE:
            scrollTo(helpTop_ + height - 1);
            break;
        case KEY_HOME:
            scrollTo(0);
            break;
        case KEY_END:
            scrollTo(total);
            break;
        case KEY_LEFT:
        case KEY_BACKSPACE:
            mode_ = Mode::Normal;
            break;
        default:
            break;
        }
        return;
    }
    switch (key) {
    case 'j':
        scrollTo(helpTop_ + 1);
        break;
    case 'k':
        scrollTo(helpTop_ - 1);
        break;
    case ' ':
        scrollTo(helpTop_ + height - 1);
        break;
    case 'b':
        scrollTo(helpTop_ - height + 1);
        break;
    case 'g':
        scrollTo(0);
        break;
    case 'G':
        scrollTo(total);
        break;
    case 'q':
    case 'h':
    case '?':
    case kEscape:
        mode_ = Mode::Normal;
        break;
    case 'Q':
        if (quit_)
            quit_();
        break;
    default:
        // Enter reaches here with status OK and scrolls a line, as j does.
        if (isEnter(status, key))
            scrollTo(helpTop_ + 1);
        break;
    }
}

void CursesConsole::openHelp()
{
    mode_ = Mode::Help;
    helpTop_ = 0;
}

std::vector<TextLine> CursesConsole::helpLines(const std::string& note, const std::string& logPath)
{
    std::vector<TextLine> out;
    out.emplace_back("Keys and commands", TextAttr::strong());
    out.emplace_back("j/k, Space/b and g/G scroll; q, Esc or ? close this help.", TextAttr::faint());
    out.emplace_back();
    if (!note.empty()) {
        out.emplace_back(note);
        out.emplace_back();
    }
    if (!logPath.empty()) {
        out.emplace_back("The log of this run: " + logPath);
        out.emplace_back();
    }
    // Descriptions start at column 26, or one column past a key list wider than that. Example: "
    // Space, PgDn" is 13 wide, so its text starts at 26; a 30-wide list puts it at 31.
    const int column = 26;
    for (const auto& group : keys()) {
        out.emplace_back(group.title, TextAttr::strong());
        for (const auto& key : group.keys) {
            TextLine line("  ");
            line.append(key.keys);
            line.overlay(std::max(line.width() + 1, column), TextLine(key.does));
            out.push_back(line);
        }
        out.emplace_back();
    }
    std::string commands = CommandInterpreter::help();
    std::size_t start = 0;
    bool first = true;
    // One help line per line of the command help, the first one strong; a trailing newline adds no
    // empty line, since start then equals the size.
    while (start < commands.size()) {
        std::size_t end = commands.find('\n', start);
        if (end == std::string::npos)
            end = commands.size();
        out.emplace_back(commands.substr(start, end - start), first ? TextAttr::strong() : TextAttr {});
        first = false;
        start = end + 1;
    }
    return out;
}

void CursesConsole::runCommand(const std::string& line)
{
    // Only the leading spaces go; the interpreter still gets the line as typed.
    auto trimmed = line;
    while (!trimmed.empty() && trimmed.front() == ' ')
        trimmed.erase(0, 1);
    if (trimmed == "help" || trimmed == "?") {
        openHelp();
        return;
    }
    if (trimmed == "edit" || trimmed.rfind("edit ", 0) == 0) {
        // "edit N" takes the number after the space (atoi gives 0 when none can be read); a bare
        // "edit" takes the responder, and either falls back to the marked field.
        auto field = trimmed.size() > 5 ? actions_.fieldView(std::atoi(trimmed.c_str() + 5)) : kit::View::firstResponder();
        if (!field)
            field = presenter_.focus();
        if (!field) {
            setMessage("say which field: edit N");
            return;
        }
        editInEditor(field);
        return;
    }
    auto result = interpreter_.execute(line);
    if (result.quit) {
        if (quit_)
            quit_();
        return;
    }
    // A field given its text is done with: the next keys are keys again.
    const bool filled = (trimmed.starts_with("field ") || trimmed.starts_with("f "))
        && trimmed.find_first_of(" \t", trimmed.find_first_not_of(" \t", trimmed.find(' '))) != std::string::npos;
    // Only a command that went through silently gives up the keyboard; a message means it said
    // something went wrong or needs saying.
    if (filled && result.message.empty() && ConsoleActions::isEditing()) {
        auto field = kit::View::firstResponder();
        if (field && field->resignFirstResponder())
            presenter_.setFocus(field);
    }
    setMessage(result.message);
}

// Moving

void CursesConsole::step(std::string (BodyViewport::*move)(const Frame&))
{
    // Moving on leaves the marked field: Enter opens rows again.
    if (presenter_.focusedObject())
        presenter_.setFocus({});
    // move is a member of the viewport, called on the current frame; its text becomes the message.
    setMessage((viewport_.*move)(presenter_.frame()));
    redraw_.setNeedsPaint();
}

// The user's editor

void CursesConsole::editInEditor(const std::shared_ptr<kit::View>& field)
{
    // Curses is ended and the pictures taken down while the editor owns the terminal; the repaint
    // after it redraws everything, the graphics included.
    auto run = [this](const std::string& text) {
        removePictures();
        endwin();
        auto result = ExternalEditor::edit(text);
        repaintAll();
        return result;
    };
    setMessage(actions_.editField(field, run));
    // Recorded so watchResponder does not open the editor again for the same responder.
    lastResponder_ = kit::View::firstResponder();
}

// A text of several lines that takes the keyboard is written in the
// user's editor, when there is one.
void CursesConsole::watchResponder()
{
    auto responder = kit::View::firstResponder();
    // Acts once per change of responder, not on every pass of dispatch.
    if (responder == lastResponder_.lock())
        return;
    lastResponder_ = responder;
    // Only a text view that takes typing, and only when an editor is set.
    if (std::dynamic_pointer_cast<kit::TextView>(responder) && actions_.canType() && ExternalEditor::isAvailable())
        editInEditor(responder);
}

// Painting

std::string CursesConsole::helpLine() const
{
    std::vector<const char*> keys;
    // The first test that matches picks the list: help, prompt, field, overlay, web page, picture
    // picking, paged list, then the default.
    const auto& frame = presenter_.frame();
    if (mode_ == Mode::Help)
        keys = { "j/k Space/b g/G scroll", "q close the help" };
    else if (mode_ == Mode::Prompt)
        keys = { "command: Enter runs it", "Esc cancels", ":help lists them" };
    else if (actions_.canType())
        keys = { "typing: Enter return", "Tab next field", "Esc leave", "Ctrl-X editor", "? not here: Esc first" };
    else if (!frame.alert.expired() || !frame.sheet.expired())
        keys = { "1-9 press a button", "Tab its field", "Esc cancel", "Q quit" };
    else if (actions_.showsWebPage())
        keys = { "j/k scroll", "L follow a link", "w open in your browser", "h back", "Esc close", "q quit" };
    else if (actions_.isPickingPicture())
        keys = { "Enter take the picture", ":picture PATH take a file", "Esc cancel", "? help" };
    else if (actions_.hasPages())
        keys = { "j/k move", "Enter open", "h back", "n/p next/previous page", "v view post", "Space/b scroll", "1-9 tab",
            "[ ] bar buttons", "Tab field", "r refresh", ": command", "q quit" };
    else
        keys = { "j/k move", "Enter open", "h back", "Space/b page", "1-9 tab", "[ ] bar buttons", "Tab field", "r refresh",
            "s send", ": command", "q quit" };
    // As many as fit, the most useful first; the way to the help always
    // shows, unless a key says why it does not work here.
    std::string help = mode_ == Mode::Normal ? "? help" : "";
    for (const char* key : keys)
        if (std::string_view(key).starts_with("? "))
            help = key;
    std::string line;
    for (const char* key : keys) {
        if (std::string_view(key) == help)
            continue;
        const std::string next = line.empty() ? std::string(key) : line + "  " + key;
        // Entries are added while the line, with the help key after it, stays narrower than the
        // screen; the first that does not fit stops the list.
        if (TextLine::columns(help.empty() ? next : next + "  " + help) >= COLS)
            break;
        line = next;
    }
    if (help.empty())
        return line;
    return line.empty() ? help : line + "  " + help;
}

void CursesConsole::paint(const Frame& frame)
{
    if (!started_)
        return;
    // Notices the presenter gathered become the status before the layout is measured.
    for (auto& notice : presenter_.takeNotices())
        setMessage(std::move(notice));
    // The status under the line of keys: the prompt being typed, or the
    // messages, wrapped.
    const auto status = mode_ == Mode::Prompt ? std::vector<TextLine>() : status_.lines(COLS - 1, StatusLine::maxRows(LINES));
    // At least one row is kept below the key line, where the prompt goes. Example: 24 rows and 2
    // status rows give a body of 21 rows, the key line on row 21 and the status on rows 22 and 23.
    const int statusRows = std::max(1, static_cast<int>(status.size()));
    const int height = std::max(1, LINES - 1 - statusRows);
    std::vector<TextLine> lines;
    std::pair<int, int> highlight { 0, 0 };
    if (mode_ == Mode::Help) {
        const auto all = helpLines(options_.note, options_.logPath);
        // Clamped again here because the size or the status may have changed since the last key.
        helpTop_ = std::clamp(helpTop_, 0, std::max(0, static_cast<int>(all.size()) - height));
        for (int i = 0; i < height && helpTop_ + i < static_cast<int>(all.size()); ++i)
            lines.push_back(all[static_cast<std::size_t>(helpTop_ + i)].clipped(COLS));
    } else {
        // Long lists draw the rows of the screen the body leaves them.
        presenter_.setViewportHeight(frame.bodyHeight(height));
        // highlight comes back as the first row and row count under the cursor, which are drawn
        // reversed.
        lines = viewport_.compose(frame, height, &highlight);
        // The rows of pictures held by reference are drawn where they show.
        for (auto& line : lines)
            if (line.holdsSymbols())
                line = line.expanded();
    }

    // A terminal that draws graphics shows more colours than its description
    // may tell curses: there the layer writes the pictures' cells.
    const PictureMode& pictureMode = PictureModes::current();
    // Colours curses cannot show: a picture protocol is in use, pictures have colours, and curses
    // has no colours or fewer than 256.
    const bool cellsBeyondCurses = pictureMode.output != PictureOutput::Symbols && pictureMode.output != PictureOutput::Name
        && pictureMode.colours != PictureColours::None && (!colours_ || COLORS < 256);
    std::vector<CellRun> runs;
    cellColours_.startFrame();
    erase();
    for (int y = 0; y < static_cast<int>(lines.size()) && y < height; ++y) {
        // Lit rows are padded to the full width so the reversed bar crosses the screen.
        const bool lit = y >= highlight.first && y < highlight.first + highlight.second;
        TextLine line = lit ? lines[static_cast<std::size_t>(y)].padded(COLS) : lines[static_cast<std::size_t>(y)];
        move(y, 0);
        int x = 0;
        std::vector<TextSpan> run;
        int runStart = 0;
        for (const auto& span : line.spans()) {
            TextAttr attr = span.attr;
            // The cursor's lines show reversed; a picture's cells keep their colours.
            if (!attr.background)
                attr.reverse = attr.reverse != lit;
            const bool beyond = attr.background && cellsBeyondCurses;
            // A run of cells the layer colours ends at the first span that is not one.
            if (!beyond && !run.empty()) {
                runs.push_back(GraphicsLayer::cellRun(y, runStart, run));
                run.clear();
            }
            if (beyond) {
                // Curses keeps the symbols alone; the layer writes their colours.
                if (run.empty())
                    runStart = x;
                run.push_back(span);
                // Written with no attributes; the layer's sequence later colours these cells over
                // them.
                attrset(A_NORMAL);
            } else if (attr.background && colours_) {
                // A picture's cell: its own colours, as near as the terminal has them.
                int pair = cellColours_.pair(cellColours_.number(attr.colour.value_or(kit::Color::clear())), cellColours_.number(*attr.background));
                attr.colour.reset();
                attr_set(attrsOf(attr, false), 0, &pair);
            } else {
                attrset(attrsOf(attr, colours_));
            }
            addstr(span.text.c_str());
            // x counts columns, not bytes, so each run starts at the cell it covers.
            x += TextLine::columns(span.text);
        }
        if (!run.empty())
            runs.push_back(GraphicsLayer::cellRun(y, runStart, run));
        attrset(A_NORMAL);
    }
    // A protocol's pictures go over blank cells, which curses then leaves be.
    // Under an alert or a menu the symbols stand for them.
    std::vector<PicturePlacement> pictures;
    // Pictures are placed only outside the help and when the frame shows no boxes.
    if (mode_ != Mode::Help && frame.boxes.empty())
        pictures = GraphicsLayer::placements(lines, height, COLS);
    for (const auto& p : pictures) {
        // The picture's rectangle is blanked in curses, and any run of coloured cells starting
        // inside it is dropped.
        for (int row = 0; row < p.picture->rows; ++row)
            mvaddstr(p.line + row, p.column, std::string(static_cast<std::size_t>(p.picture->columns), ' ').c_str());
        // Its symbols are not written over it.
        std::erase_if(runs, [&](const CellRun& r) { return r.line >= p.line && r.line < p.line + p.picture->rows && r.column >= p.column && r.column < p.column + p.picture->columns; });
    }
    // The layer returns the rows whose curses cells must be written again, marked here with
    // wredrawln, and the bytes to send after the refresh.
    const auto pictureUpdate = graphics_.update(pictures, runs);
    for (const auto& [first, count] : pictureUpdate.discard)
        wredrawln(stdscr, first, count);
    // The line of keys, always whole, then the status under it.
    move(LINES - 1 - statusRows, 0);
    attrset(A_REVERSE);
    addstr(TextLine(helpLine()).padded(COLS - 1).plain().c_str());
    attrset(A_NORMAL);
    if (mode_ == Mode::Prompt) {
        move(LINES - 1, 0);
        // While a command is typed it shows on the last row after a colon.
        addstr(TextLine(":" + prompt_).plain().c_str());
    }
    attrset(A_BOLD);
    for (int row = 0; row < static_cast<int>(status.size()); ++row) {
        move(LINES - statusRows + row, 0);
        addstr(status[static_cast<std::size_t>(row)].plain().c_str());
    }
    attrset(A_NORMAL);
    if (mode_ == Mode::Prompt) {
        curs_set(1);
        // The cursor goes after the colon and the text, never past the last column.
        move(LINES - 1, std::min(COLS - 1, 1 + TextLine::columns(prompt_)));
    } else {
        curs_set(0);
    }
    // curses draws its cells first; the picture bytes go out after, over them.
    refresh();
    writeToTerminal(pictureUpdate.sequence);
}

}
