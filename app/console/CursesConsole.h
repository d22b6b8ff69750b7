#pragma once

#include "console/BodyViewport.h"
#include "console/CellColours.h"
#include "console/GraphicsLayer.h"
#include "console/CommandInterpreter.h"
#include "console/ConsoleActions.h"
#include "console/Frame.h"
#include "console/RedrawSource.h"
#include "console/StatusLine.h"
#include "console/TerminalInput.h"
#include "console/TerminalQuery.h"

#include "kit/base/RunLoop.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class View;
class ViewController;
}

namespace console {

class Presenter;

// Full screen mode on a terminal, through ncurses: the frame fills the
// screen above a status line and a line of keys. The screen is drawn when
// something changed (see RedrawSource), never by polling.
//
// The keys are those of the terminal readers people know (see keys()): j/k
// and the arrows move, Space and b page, g and G go to the ends, Enter or l
// opens, h or Left goes back, Esc closes what is on top, q leaves the screen
// on top and quits from the first, ? shows every key and command. While a
// text input has the keyboard, keys type into it, with the shell's line
// editing keys; Esc leaves it.
class CursesConsole : public kit::PollSource {
public:
    struct Options {
        bool colours = true;
        // A line for the help screen and the first status line (the sample
        // forum's address and account), and where the log goes.
        std::string note;
        std::string logPath;
    };

    CursesConsole(Presenter& presenter, std::function<void()> quit, Options options);
    ~CursesConsole() override;
    CursesConsole(const CursesConsole&) = delete;
    CursesConsole& operator=(const CursesConsole&) = delete;

    // Takes over the terminal and joins the main loop; false when curses
    // cannot drive this terminal.
    bool start();
    // Gives the terminal back.
    void stop();
    // Around a stop of the process (Ctrl-Z) and its return.
    void suspend();
    void resume();

    // Shows a line in the status line (a warning, what was opened).
    void showMessage(std::string message);
    // Draws the launch wait at once, before the program's first frame.
    void showLaunch(const std::string& name);
    // The launch wait's screen: the edition's name and that it is starting,
    // in the middle of `rows` lines of `columns`.
    static std::vector<TextLine> launchLines(const std::string& name, int columns, int rows);

    void collect(std::vector<pollfd>& fds, double& timeoutSeconds) override;
    void dispatch(std::span<const pollfd> fds) override;

    struct Key {
        const char* keys;
        const char* does;
    };
    struct KeyGroup {
        const char* title;
        std::vector<Key> keys;
    };
    // Every key, for the help screen and the README.
    static const std::vector<KeyGroup>& keys();
    // The help screen: the note and the log's place, every key, every command.
    static std::vector<TextLine> helpLines(const std::string& note, const std::string& logPath);

private:
    enum class Mode { Normal, Prompt, Help };

    void handleKey(int status, unsigned key);
    void handleNormal(int status, unsigned key);
    void handleField(int status, unsigned key);
    void handlePrompt(int status, unsigned key);
    void handleHelp(int status, unsigned key);
    void runCommand(const std::string& line);
    void openHelp();

    // A move through the body (see BodyViewport).
    void step(std::string (BodyViewport::*move)(const Frame&));

    void editInEditor(const std::shared_ptr<kit::View>& field);
    void watchResponder();
    // The screen under an alert or menu, before a key; after it, when the
    // alert closed on that same screen, a keyboard a field took is put away.
    std::shared_ptr<kit::ViewController> screenUnderOverlay();
    void keyboardAfterOverlay(const std::shared_ptr<kit::ViewController>& screen);
    void paint(const Frame& frame);
    void repaintAll();
    // The pictures' output for the terminal as it is now (its size in
    // pixels may change with the window).
    void choosePictures();
    // Before the terminal is handed back: a protocol's pictures go.
    void removePictures();
    // Reads the terminal: its answers are taken, its keys queued for curses.
    // False when the terminal is gone.
    bool readTerminal();
    std::string helpLine() const;
    void setMessage(std::string message);

    Presenter& presenter_;
    ConsoleActions actions_;
    CommandInterpreter interpreter_;
    std::function<void()> quit_;
    Options options_;
    RedrawSource redraw_;
    bool started_ = false;
    bool colours_ = false;
    CellColours cellColours_;
    GraphicsLayer graphics_;
    // Where the keys come from, and what the terminal answered about graphics.
    TerminalInput input_;
    TerminalQuery query_;
    bool terminalGone_ = false;
    Mode mode_ = Mode::Normal;
    std::string prompt_;
    StatusLine status_;
    BodyViewport viewport_;
    int helpTop_ = 0;
    std::weak_ptr<kit::View> lastResponder_;
};

}
