#include "console/terminal/CursesConsole.h"

#include "console/input/ExternalEditor.h"
#include "console/text/Lines.h"
#include "console/pictures/PictureModes.h"
#include "console/presenter/Presenter.h"
#include "console/terminal/TerminalHandOff.h"
#include "console/terminal/TerminalQuery.h"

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
#include <utility>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cwchar>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace console {

namespace {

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

// Bytes curses does not know of (a picture's escape sequences), after what
// it has written.
void writeToTerminal(std::FILE* terminal, const std::string& bytes)
{
    if (bytes.empty())
        return;
    std::fflush(terminal);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(::fileno(terminal), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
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

// Whether curses writes line `y` at the next refresh: what the screen is
// to show there differs from what curses last wrote (curscr). Whatever it
// writes, it may erase to the line's end from its first change.
bool cursesWrites(int y)
{
    const auto columns = static_cast<std::size_t>(COLS);
    std::vector<cchar_t> was(columns + 1);
    std::vector<cchar_t> now(columns + 1);
    // curscr's cursor is where curses believes the terminal's is.
    int cursorY = 0;
    int cursorX = 0;
    getyx(curscr, cursorY, cursorX);
    mvwin_wchnstr(curscr, y, 0, was.data(), COLS);
    wmove(curscr, cursorY, cursorX);
    mvwin_wchnstr(stdscr, y, 0, now.data(), COLS);
    for (std::size_t x = 0; x < columns; ++x) {
        wchar_t a[CCHARW_MAX + 1] = {};
        wchar_t b[CCHARW_MAX + 1] = {};
        attr_t attrsA = 0;
        attr_t attrsB = 0;
        short pairA = 0;
        short pairB = 0;
        getcchar(&was[x], a, &attrsA, &pairA, nullptr);
        getcchar(&now[x], b, &attrsB, &pairB, nullptr);
        if (attrsA != attrsB || pairA != pairB || std::wcscmp(a, b) != 0)
            return true;
    }
    return false;
}

// The margin's mark beside the cursor's row below its first line.
constexpr const char* kCursorBar = "\u258c";

// Bracketed paste: the terminal marks what is pasted, so that a paste
// is never taken for keys typed.
const std::string kBracketedPasteOn = "\x1b[?2004h";
const std::string kBracketedPasteOff = "\x1b[?2004l";

}

CursesConsole::CursesConsole(Presenter& presenter, std::function<void()> quit, Options options)
    : presenter_(presenter)
    , actions_(presenter)
    , interpreter_(actions_, [this](const std::vector<std::string>& argv) { return runEditor(argv); })
    , quit_(std::move(quit))
    , options_(std::move(options))
    , redraw_(presenter, [this](const Frame& frame) { paint(frame); })
    , input_(options_.input)
    , keys_(presenter, actions_, interpreter_,
          {
              .quit = [this] {
                  if (quit_)
                      quit_();
              },
              .edit = [this](const std::shared_ptr<kit::View>& field) { return editInEditor(field); },
              .repaint = [this] { repaintAll(); },
          },
          { .note = options_.note, .logPath = options_.logPath, .waitForFirstScreen = true })
{
}

CursesConsole::~CursesConsole()
{
    stop();
    if (cursesInput_)
        std::fclose(cursesInput_);
    if (cursesInputEnd_ >= 0)
        ::close(cursesInputEnd_);
}

bool CursesConsole::start()
{
    if (started_)
        return true;
    // Only the character type follows the user's locale: numbers written
    // into requests and files must keep the C locale's form.
    std::setlocale(LC_CTYPE, "");
    // The keys are read and decoded by TerminalInput, never by curses,
    // which reads an empty pipe of its own: only a new size comes from it.
    TerminalInput::dropTypedAhead(options_.input);
    if (!cursesInput_) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        cursesInput_ = ::fdopen(ends[0], "r");
        if (!cursesInput_) {
            ::close(ends[0]);
            ::close(ends[1]);
            return false;
        }
        cursesInputEnd_ = ends[1];
    }
    // newterm rather than initscr: a terminal curses does not know is an
    // answer, not an exit.
    SCREEN* screen = newterm(nullptr, output(), cursesInput_);
    if (!screen)
        return false;
    set_term(screen);
    started_ = true;
    // Ctrl-C and Ctrl-Z stay signals: they end and stop the program as on any terminal.
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    writeToTerminal(output(), kBracketedPasteOn);
    curs_set(0);
    if (options_.colours && has_colors()) {
        start_color();
        use_default_colors();
        const short colours[] = { COLOR_RED, COLOR_YELLOW, COLOR_GREEN, COLOR_CYAN, COLOR_BLUE, COLOR_MAGENTA };
        for (short i = 0; i < 6; ++i)
            init_pair(static_cast<short>(i + 1), colours[i], -1);
        colours_ = true;
    }
    cellColours_ = CellColours(colours_ ? COLORS : 0, colours_ ? COLOR_PAIRS : 0);
    // Nothing waits for the answers: they are read with the keys, and
    // graphics start when they come (see readTerminal).
    if (PictureModes::worthAsking(PictureModes::fromEnvironment(true, colours_ ? COLORS : 0, options_.input)))
        writeToTerminal(output(), TerminalQuery::questions());
    choosePictures();
    presenter_.setColumns(COLS);
    presenter_.setViewportHeight(std::max(1, LINES - 6));
    kit::RunLoop::main().addSource(this);
    redraw_.start();
    redraw_.setNeedsPaint();
    return true;
}

void CursesConsole::stop()
{
    if (!started_)
        return;
    started_ = false;
    PictureModes::setCurrent({});
    redraw_.stop();
    kit::RunLoop::main().removeSource(this);
    // Aside, the screen has been left already; the program that had the
    // terminal may have been ended before it could give back its modes.
    if (std::exchange(aside_, false)) {
        reset_shell_mode();
        return;
    }
    removePictures();
    writeToTerminal(output(), kBracketedPasteOff);
    endwin();
}

std::FILE* CursesConsole::output() const
{
    return options_.output ? options_.output : stdout;
}

void CursesConsole::writeSequence(const std::string& bytes)
{
    if (started_ && !aside_)
        writeToTerminal(output(), bytes);
}

void CursesConsole::stepAside()
{
    if (!started_ || aside_)
        return;
    aside_ = true;
    removePictures();
    writeToTerminal(output(), kBracketedPasteOff);
    endwin();
    redraw_.stop();
    kit::RunLoop::main().removeSource(this);
}

void CursesConsole::comeBack()
{
    if (!started_ || !aside_)
        return;
    aside_ = false;
    // The keys first, then the redraw: keys read in a pass are painted in it.
    kit::RunLoop::main().addSource(this);
    redraw_.start();
    // The window may have changed size meanwhile, with no signal for this
    // program, which was not the terminal's foreground.
    winsize size {};
    if (::ioctl(::fileno(output()), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0
        && (size.ws_row != LINES || size.ws_col != COLS)) {
        resizeterm(size.ws_row, size.ws_col);
        choosePictures();
    }
    repaintAll();
}

void CursesConsole::suspend()
{
    if (!started_ || aside_)
        return;
    // The shell may take the terminal back before this runs (it sees the
    // rest of the job stop first); giving the terminal its modes back from
    // the background would then stop the program half way, on SIGTTOU, and
    // the next continue would find it stopping again.
    sigset_t ttou;
    sigset_t old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &old);
    removePictures();
    writeToTerminal(output(), kBracketedPasteOff);
    endwin();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void CursesConsole::resume()
{
    if (!started_ || aside_)
        return;
    // The terminal may have changed size while the program was stopped.
    repaintAll();
}

void CursesConsole::repaintAll()
{
    // Back from another program (the editor, the shell), which may have
    // turned the marks off.
    writeToTerminal(output(), kBracketedPasteOn);
    refresh();
    clearok(curscr, TRUE);
    graphics_.forget();
    presenter_.setColumns(COLS);
    redraw_.setNeedsPaint();
}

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

void CursesConsole::showLaunch(const std::string& name)
{
    launchName_ = name;
    drawLaunch();
}

void CursesConsole::drawLaunch()
{
    if (!started_)
        return;
    erase();
    const auto lines = launchLines(launchName_, COLS, LINES);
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
    auto answers = PictureModes::fromEnvironment(true, colours_ ? COLORS : 0, options_.input);
    answers.kittyGraphics = query_.kitty();
    answers.sixelGraphics = query_.sixels();
    const PictureMode mode = PictureModes::choose(answers);
    PictureModes::setCurrent(mode);
    graphics_ = GraphicsLayer(mode.output);
    graphics_.forget();
    // Shifting cells sideways would shift a picture's pixels with them.
    const bool protocol = mode.output == PictureOutput::Sixels || mode.output == PictureOutput::Iterm2;
    idcok(stdscr, protocol ? FALSE : TRUE);
}

void CursesConsole::removePictures()
{
    writeToTerminal(output(), graphics_.removeAll());
}

void CursesConsole::showMessage(std::string message)
{
    // A warning that comes on its own leaves what the status said beside it.
    keys_.addMessage(std::move(message));
    redraw_.setNeedsPaint();
}

void CursesConsole::interrupt()
{
    if (!started_) {
        if (quit_)
            quit_();
        return;
    }
    keys_.interrupt(kit::RunLoop::main().now());
    redraw_.setNeedsPaint();
}

void CursesConsole::collect(std::vector<pollfd>& fds, double& timeoutSeconds)
{
    // Only the keys wake the console; changes of the program wake the redraw.
    const double now = kit::RunLoop::main().now();
    // Keys typed during the launch go to the first screen once it is ready:
    // looked at each pass, and at least a few times a second meanwhile.
    if (started_ && keys_.hasWaiting()) {
        if (keys_.releaseWaiting(now)) {
            watchResponder();
            redraw_.setNeedsPaint();
        } else {
            timeoutSeconds = std::min(timeoutSeconds, 0.2);
        }
    }
    // A y that answered "Send it?" sends once nothing came behind it.
    if (started_) {
        if (keys_.settleSend(now)) {
            watchResponder();
            redraw_.setNeedsPaint();
        } else if (const double due = keys_.sendDueIn(now); due >= 0) {
            timeoutSeconds = std::min(timeoutSeconds, due + 0.01);
        }
    }
    input_.collect(fds, timeoutSeconds, now);
}

bool CursesConsole::readTerminal()
{
    const double now = kit::RunLoop::main().now();
    auto pass = input_.pump(now);
    bool changed = false;
    for (const auto& answer : pass.answers)
        changed = query_.take(answer) || changed;
    if (changed) {
        choosePictures();
        kit::Log::info(std::string("Console: the terminal answered; pictures as ") + outputName(PictureModes::current().output));
        repaintAll();
    }
    if (!pass.share.keys.empty()) {
        keys_.handle(pass.share.keys, now, pass.share.startsBurst, pass.share.goesOn);
        watchResponder();
        redraw_.setNeedsPaint();
    }
    if (pass.hungUp && !terminalGone_) {
        terminalGone_ = true;
        kit::Log::info("Console: the terminal is gone; quitting");
        if (options_.hungUp)
            options_.hungUp();
        else if (quit_)
            quit_();
    }
    return !pass.hungUp;
}

void CursesConsole::dispatch(std::span<const pollfd>)
{
    if (!started_ || !readTerminal())
        return;
    // A resize comes from curses, after the signal broke the wait.
    wint_t key = 0;
    while (started_ && get_wch(&key) != ERR) {
        if (key != static_cast<wint_t>(KEY_RESIZE))
            continue;
        choosePictures();
        presenter_.setColumns(COLS);
        repaintAll();
    }
}

// The user's editor

std::string CursesConsole::editInEditor(const std::shared_ptr<kit::View>& field)
{
    // Keys typed behind the one that handed the terminal over.
    if (aside_)
        return "another program has the terminal";
    auto run = [this](const std::string& text) {
        return ExternalEditor::edit(text, [this](const std::vector<std::string>& argv) { return runEditor(argv); });
    };
    auto result = actions_.text().editField(field, run);
    lastResponder_ = kit::View::firstResponder();
    return result;
}

int CursesConsole::runEditor(const std::vector<std::string>& argv)
{
    stepAside();
    const int status = TerminalHandOff::runAndWait(argv);
    comeBack();
    return status;
}

// A text of several lines that takes the keyboard is written in the
// user's editor, when there is one.
void CursesConsole::watchResponder()
{
    // Looked at again with the first key after the console is back.
    if (aside_)
        return;
    auto responder = kit::View::firstResponder();
    if (responder == lastResponder_.lock())
        return;
    lastResponder_ = responder;
    if (std::dynamic_pointer_cast<kit::TextView>(responder) && actions_.canType() && ExternalEditor::isAvailable())
        keys_.setMessage(editInEditor(responder));
}

// Painting

void CursesConsole::paint(const Frame& frame)
{
    if (!started_)
        return;
    // The launch screen stays while the program waits on the loop for its
    // first screen.
    if (!launchName_.empty()) {
        if (!presenter_.window().rootViewController()) {
            drawLaunch();
            return;
        }
        launchName_.clear();
    }
    keys_.followKeyboard();
    for (auto& notice : presenter_.takeNotices())
        keys_.setMessage(std::move(notice));
    // The status under the line of keys: the prompt being typed, or the
    // messages, wrapped.
    const auto status = keys_.mode() == KeyMode::CommandLine ? std::vector<TextLine>() : keys_.status().lines(COLS - 1, StatusLine::maxRows(LINES));
    const int statusRows = std::max(1, static_cast<int>(status.size()));
    const int height = std::max(1, LINES - 1 - statusRows);
    // The help pages by the rows it is drawn in.
    keys_.setSize(COLS, height);
    std::vector<TextLine> lines;
    CursorLines cursor;
    const auto mode = keys_.mode();
    if (mode == KeyMode::Help) {
        const auto all = KeyHandler::helpLines(options_.note, options_.logPath, COLS);
        const int top = std::clamp(keys_.helpTop(), 0, std::max(0, static_cast<int>(all.size()) - height));
        keys_.setHelpTop(top);
        for (int i = 0; i < height && top + i < static_cast<int>(all.size()); ++i)
            lines.push_back(all[static_cast<std::size_t>(top + i)].clipped(COLS));
    } else {
        // Long lists draw the rows of the screen the body leaves them.
        presenter_.setViewportHeight(frame.bodyHeight(height));
        lines = keys_.viewport().compose(frame, height, &cursor);
        // The pictures of what shows, and of what is near, are fetched.
        presenter_.showLines(keys_.viewport().top(), keys_.viewport().shown());
        // The rows of pictures held by reference are drawn where they show.
        for (auto& line : lines)
            if (line.holdsSymbols())
                line = line.expanded();
    }

    // A terminal that draws graphics shows more colours than its description
    // may tell curses: there the layer writes the pictures' cells.
    const PictureMode& pictureMode = PictureModes::current();
    const bool cellsBeyondCurses = pictureMode.output != PictureOutput::Symbols && pictureMode.output != PictureOutput::Name
        && pictureMode.colours != PictureColours::None && (!colours_ || COLORS < 256);
    std::vector<CellRun> runs;
    cellColours_.startFrame();
    erase();
    for (int y = 0; y < static_cast<int>(lines.size()) && y < height; ++y) {
        // The cursor's row is marked as mail and news readers mark it: its
        // first line highlighted, a bar in the margin beside the rest.
        const bool lit = y >= cursor.first && y < cursor.first + cursor.count;
        const bool header = lit && cursor.header && y == cursor.first;
        TextLine line = header ? lines[static_cast<std::size_t>(y)].padded(COLS) : lines[static_cast<std::size_t>(y)];
        if (lit && !header && line.plain().starts_with(' '))
            line.overlay(0, TextLine(kCursorBar, TextAttr::strong()));
        move(y, 0);
        int x = 0;
        std::vector<TextSpan> run;
        int runStart = 0;
        for (const auto& span : line.spans()) {
            TextAttr attr = span.attr;
            // The cursor's first line shows reversed; a picture's cells keep their colours.
            if (!attr.background)
                attr.reverse = attr.reverse != header;
            const bool beyond = attr.background && cellsBeyondCurses;
            if (!beyond && !run.empty()) {
                runs.push_back(GraphicsLayer::cellRun(y, runStart, run));
                run.clear();
            }
            if (beyond) {
                // Curses keeps the symbols alone; the layer writes their colours.
                if (run.empty())
                    runStart = x;
                run.push_back(span);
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
            x += TextLine::columns(span.text);
        }
        if (!run.empty())
            runs.push_back(GraphicsLayer::cellRun(y, runStart, run));
        attrset(A_NORMAL);
    }
    // A protocol's pictures go over blank cells, which curses then leaves be.
    // Under an alert or a menu the symbols stand for them.
    std::vector<PicturePlacement> pictures;
    if (mode != KeyMode::Help && frame.boxes.empty())
        pictures = GraphicsLayer::placements(lines, height, COLS);
    for (const auto& p : pictures) {
        for (int row = 0; row < p.picture->rows; ++row)
            mvaddstr(p.line + row, p.column, std::string(static_cast<std::size_t>(p.picture->columns), ' ').c_str());
        // Its symbols are not written over it.
        std::erase_if(runs, [&](const CellRun& r) { return r.line >= p.line && r.line < p.line + p.picture->rows && r.column >= p.column && r.column < p.column + p.picture->columns; });
    }
    // A picture's cells are blanks to curses: what it writes on their lines
    // (the cursor's bar going, a line cleared) erases the picture.
    std::vector<int> rewritten;
    auto note = [&](int line) {
        if (std::find(rewritten.begin(), rewritten.end(), line) == rewritten.end() && cursesWrites(line))
            rewritten.push_back(line);
    };
    for (const auto& p : pictures)
        for (int row = 0; row < p.picture->rows; ++row)
            note(p.line + row);
    for (const auto& run : runs)
        note(run.line);
    const auto pictureUpdate = graphics_.update(pictures, runs, rewritten);
    for (const auto& [first, count] : pictureUpdate.discard)
        wredrawln(stdscr, first, count);
    // The line of keys, always whole, then the status under it.
    move(LINES - 1 - statusRows, 0);
    attrset(A_REVERSE);
    addstr(TextLine(keys_.keyLine(COLS)).padded(COLS - 1).plain().c_str());
    attrset(A_NORMAL);
    if (mode == KeyMode::CommandLine) {
        move(LINES - 1, 0);
        addstr(TextLine(":" + keys_.prompt()).plain().c_str());
    }
    attrset(A_BOLD);
    for (int row = 0; row < static_cast<int>(status.size()); ++row) {
        move(LINES - statusRows + row, 0);
        addstr(status[static_cast<std::size_t>(row)].plain().c_str());
    }
    attrset(A_NORMAL);
    if (mode == KeyMode::CommandLine) {
        curs_set(1);
        move(LINES - 1, std::min(COLS - 1, 1 + TextLine::columns(keys_.prompt())));
    } else {
        curs_set(0);
    }
    refresh();
    writeToTerminal(output(), pictureUpdate.sequence);
}

}
