#pragma once

#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"

#include "kit/base/RunLoop.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <string>

namespace console {

class Presenter;

// Line mode: reads one command a line from a descriptor (a pipe, a file,
// a terminal with --line) and prints each frame as plain text once the
// program has settled after the command: no request running, nothing
// posted, for a short quiet time. So a script's next command always meets
// the screen its author saw:
//
//     ==== 2: tab Messages ====
//     ...the frame...
//
// The main loop keeps running meanwhile; the input is one of its sources.
class LineConsole : public kit::PollSource {
public:
    struct Options {
        int inputFd = 0;
        std::FILE* output = stdout;
        // The first frame waits at least this long (the launch waits a second
        // before it opens the first screen).
        double startDelay = 1.5;
        // Idle time after which the program counts as settled.
        double quietTime = 0.3;
        // A frame is printed after this long even if the program never settles.
        double maxWait = 45;
        // At a terminal, a wait for the network this long says so.
        double waitNote = 2;
    };

    LineConsole(Presenter& presenter, std::function<void()> quit);
    LineConsole(Presenter& presenter, std::function<void()> quit, Options options);
    ~LineConsole() override;
    LineConsole(const LineConsole&) = delete;
    LineConsole& operator=(const LineConsole&) = delete;

    // Joins the main loop; the first frame follows once the program settles.
    void start();
    void stop();
    // Ctrl-C (and the command quit): quits, unless the commands come from a
    // terminal and text typed is not sent yet. Then it asks, and only the
    // answer y on a line typed after the question (or another Ctrl-C after a
    // pause) quits; lines typed before it are dropped.
    void interrupt();
    // Around another program that has the terminal: no line is read and no
    // frame printed meanwhile.
    void stepAside();
    void comeBack();

    void collect(std::vector<pollfd>& fds, double& timeoutSeconds) override;
    void dispatch(std::span<const pollfd> fds) override;

private:
    bool idle() const;
    void settle();
    void noteWait(double now);
    void readInput();
    void nextCommand();
    void print();
    void finish();
    // Quits, or asks first while text typed at a terminal is not sent yet.
    void askOrFinish();

    Presenter& presenter_;
    ConsoleActions actions_;
    CommandInterpreter interpreter_;
    std::function<void()> quit_;
    Options options_;
    bool started_ = false;
    bool aside_ = false;
    bool waiting_ = false;
    bool finished_ = false;
    bool eof_ = false;
    bool asking_ = false;
    double askedAt_ = 0;
    double waitStart_ = 0;
    // The wait for the network was said, at a terminal.
    bool waitNoted_ = false;
    double lastBusy_ = 0;
    double notBefore_ = 0;
    int frameNumber_ = 0;
    std::string heading_;
    std::string message_;
    std::string buffer_;
    std::deque<std::string> lines_;
};

}
