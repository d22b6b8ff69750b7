#pragma once

#include "console/CommandInterpreter.h"
#include "console/ConsoleActions.h"

#include "kit/base/RunLoop.h"

#include <functional>
#include <string>

namespace console {

class Presenter;

// Full screen mode on a terminal, through ncurses: the frame fills the
// screen above a status line and a line of keys, and is drawn again after
// every key, whenever the program changes what it shows, and when the
// terminal is resized.
//
// Keys: arrows or j/k move, Enter or Right opens, Left or Backspace goes
// back, 1-9 choose a tab (or press an alert's button), [ and ] press the
// bar buttons, Tab moves between fields, r refreshes, s sends, Esc cancels,
// ":" takes any line-mode command, ? shows help, q quits. While a field
// has the keyboard, keys type into it; Esc leaves it.
class CursesConsole : public kit::PollSource {
public:
    CursesConsole(Presenter& presenter, std::function<void()> quit);
    ~CursesConsole() override;
    CursesConsole(const CursesConsole&) = delete;
    CursesConsole& operator=(const CursesConsole&) = delete;

    // Takes over the terminal and joins the main loop.
    void start();
    // Gives the terminal back.
    void stop();
    // Around a stop of the process (Ctrl-Z) and its return.
    void suspend();
    void resume();

    void collect(std::vector<pollfd>& fds, double& timeoutSeconds) override;
    void dispatch(std::span<const pollfd> fds) override;

private:
    enum class Mode { Normal, Prompt };

    void handleKey(int status, unsigned key);
    void handleNormal(int status, unsigned key);
    void handleField(int status, unsigned key);
    void handlePrompt(int status, unsigned key);
    void nextField();
    void runCommand(const std::string& line);
    void draw(bool force);
    std::string helpLine() const;
    void setMessage(std::string message);

    Presenter& presenter_;
    ConsoleActions actions_;
    CommandInterpreter interpreter_;
    std::function<void()> quit_;
    bool started_ = false;
    bool colours_ = false;
    Mode mode_ = Mode::Normal;
    std::string prompt_;
    std::string message_;
    int scroll_ = 0;
    std::string lastDrawn_;
    bool dirty_ = true;
};

}
