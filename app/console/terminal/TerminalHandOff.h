#pragma once

#include "console/terminal/ChildWatch.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace console {

// A program that needs the terminal (a terminal browser) gets it whole,
// while this program goes on without it: the console steps aside (leaves
// the full screen, reads no keys, draws nothing), the program runs in a
// process group of its own in the terminal's foreground, with the terminal
// on its standard descriptors, so the Ctrl-C or Ctrl-Z typed into it
// reaches it and not this program; when it ends, the terminal comes back
// and the console with it. One program at a time.
class TerminalHandOff {
public:
    struct Console {
        std::function<void()> stepAside;
        std::function<void()> comeBack;
    };

    explicit TerminalHandOff(Console console);
    // Ends a program that still has the terminal.
    ~TerminalHandOff();
    TerminalHandOff(const TerminalHandOff&) = delete;
    TerminalHandOff& operator=(const TerminalHandOff&) = delete;

    bool busy() const { return watch_ && watch_->running(); }

    // Runs `argv` on the terminal; `ended` gets its wait status on the main
    // loop once the console is back. Answers 0 when it started, else why
    // not: ENOENT no such program, ENXIO no terminal, EBUSY another program
    // has it, or the error of starting it (the console is back then).
    using Ended = std::function<void(int status)>;
    int run(const std::vector<std::string>& argv, Ended ended);

    // Runs `argv` as run() does and waits for it, this program and its
    // loop with it, for a program whose answer is wanted before anything
    // else (the editor); the console steps aside around it. Without a
    // terminal it runs on this program's own descriptors. Answers its wait
    // status, or minus the errno when it could not start.
    static int runAndWait(const std::vector<std::string>& argv);

    // Ends the program that has the terminal and takes the terminal back,
    // without the console: for a program about to quit.
    void end();

    // Whether `program` names a program that can be run: a path, or a
    // name found on PATH.
    static bool canRun(const std::string& program);

private:
    void finish(int status);

    Console console_;
    int tty_ = -1;
    std::unique_ptr<ChildWatch> watch_;
    Ended ended_;
};

}
