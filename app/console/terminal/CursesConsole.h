#pragma once

#include "console/pictures/CellColours.h"
#include "console/pictures/GraphicsLayer.h"
#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"
#include "console/frame/Frame.h"
#include "console/input/KeyHandler.h"
#include "console/presenter/RedrawSource.h"
#include "console/terminal/TerminalInput.h"
#include "console/terminal/TerminalQuery.h"

#include "kit/base/RunLoop.h"

#include <cstdio>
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
// The keys are those of the terminal readers people know; KeyHandler says
// what each does. This class reads them from the terminal.
class CursesConsole : public kit::PollSource {
public:
    struct Options {
        bool colours = true;
        // A line for the help screen and the first status line (the sample
        // forum's address and account), and where the log goes.
        std::string note;
        std::string logPath;
        // Where the screen is written: the terminal (standard output when null).
        std::FILE* output = nullptr;
        // The terminal went away: the program ends as at a hang-up (quit
        // when null).
        std::function<void()> hungUp;
        // Where the keys and the terminal's answers come from: standard input by default.
        int input = 0;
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
    // Around another program that has the terminal (the editor, a terminal
    // browser): the full screen is left, no key is read and nothing drawn
    // until the console comes back, to the terminal as it is then.
    void stepAside();
    void comeBack();

    // Bytes for the terminal itself, beside the screen (OSC 52).
    void writeSequence(const std::string& bytes);

    // Shows a line in the status line (a warning, what was opened).
    void showMessage(std::string message);
    // Ctrl-C, which stays a signal: quits, or first asks when text typed is
    // not sent yet.
    void interrupt();
    // Draws the launch wait at once, before the program's first frame.
    void showLaunch(const std::string& name);
    // The launch wait's screen: the edition's name and that it is starting,
    // in the middle of `rows` lines of `columns`.
    static std::vector<TextLine> launchLines(const std::string& name, int columns, int rows);

    void collect(std::vector<pollfd>& fds, double& timeoutSeconds) override;
    void dispatch(std::span<const pollfd> fds) override;

private:
    std::FILE* output() const;
    void drawLaunch();
    // Answers what went wrong.
    std::string editInEditor(const std::shared_ptr<kit::View>& field);
    int runEditor(const std::vector<std::string>& argv);
    void watchResponder();
    void paint(const Frame& frame);
    void repaintAll();
    // The pictures' output for the terminal as it is now (its size in
    // pixels may change with the window).
    void choosePictures();
    // Before the terminal is handed back: a protocol's pictures go.
    void removePictures();
    // Reads the terminal: its answers are taken, its keys handed to the key
    // handler. False when the terminal is gone.
    bool readTerminal();

    Presenter& presenter_;
    ConsoleActions actions_;
    CommandInterpreter interpreter_;
    std::function<void()> quit_;
    Options options_;
    RedrawSource redraw_;
    bool started_ = false;
    bool aside_ = false;
    bool colours_ = false;
    CellColours cellColours_;
    GraphicsLayer graphics_;
    // Where the keys come from, and what the terminal answered about graphics.
    TerminalInput input_;
    // What curses reads: nothing but the new size after a resize.
    std::FILE* cursesInput_ = nullptr;
    int cursesInputEnd_ = -1;
    TerminalQuery query_;
    bool terminalGone_ = false;
    // The edition's name while its launch screen shows.
    std::string launchName_;
    KeyHandler keys_;
    std::weak_ptr<kit::View> lastResponder_;
};

}
