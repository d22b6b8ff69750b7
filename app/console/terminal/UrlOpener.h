#pragma once

#include "kit/base/RunLoop.h"

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace console {

class TerminalHandOff;

// Opens web and mail addresses with the user's programs, each without a
// shell: the commands in BROWSER (separated by ":", "%s" standing for the
// address, else the address goes last), else xdg-open; a mail address goes
// to xdg-email first. BROWSER's programs get the terminal, as the editor
// does (a terminal browser is what it names at a terminal; a desktop
// browser returns at once), where the console has one to hand over. The
// desktop's tools, and BROWSER's where there is no terminal, run on their
// own in a session of their own, their input from /dev/null, their output
// where this program's goes (the log, in full screen). They return at
// once, so they are given a moment to fail, which counts as they not
// taking the address: the next command is tried.
class UrlOpener {
public:
    struct Result {
        enum class State { Trying, Opened, Failed };
        State state = State::Failed;
        // For the status line: what was handed to which program, or why
        // nothing took it and what to do about it, in that order.
        std::string message;
    };
    // Hears Trying while a program runs, then once Opened or Failed.
    using Report = std::function<void(const Result& result)>;

    struct Options {
        // Where BROWSER's programs run; without one they run as the
        // desktop's tools do.
        TerminalHandOff* terminal = nullptr;
        // Where the output of the programs that run on their own goes (the
        // log); -1 for /dev/null.
        int output = -1;
    };
    explicit UrlOpener(Options options);
    ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    // Only http, https and mailto addresses are opened; of a mailto: address
    // only its recipients, subject and body go on (kit::MailtoURL). Answers
    // false when nothing could start (the failure has been reported).
    bool open(const std::string& url, Report onResult);
    // A mailto: address goes to the desktop's mail program (xdg-email) first,
    // then to what opens links, reduced as open() reduces it.
    bool openMail(const std::string& url, Report onResult);

    // How long a program that runs on its own has to fail before it counts
    // as having taken the address.
    static constexpr double kExitWait = 3;

    // Reaps the programs started that have ended.
    static void reap();

    // The commands to try for the address, as argument lists.
    static std::vector<std::vector<std::string>> commandsFor(const std::string& url, const char* browserVariable);

private:
    struct Attempt;
    // `what` names the address in the messages: "mail" or "the page";
    // BROWSER's commands start at `browserFrom`, when it is set.
    bool start(const std::string& url, std::vector<std::vector<std::string>> commands, std::size_t browserFrom,
        const std::string& what, Report onResult);
    // Starts the next command; false when none is left (the failure has
    // been reported).
    bool next(const std::shared_ptr<Attempt>& attempt);
    void ended(const std::shared_ptr<Attempt>& attempt, int status);
    void opened(const std::shared_ptr<Attempt>& attempt);
    void failed(const std::shared_ptr<Attempt>& attempt);
    std::function<void(int)> whenEnded(const std::shared_ptr<Attempt>& attempt);
    void report(const std::shared_ptr<Attempt>& attempt, Result::State state, const std::string& message);

    Options options_;
    std::vector<std::shared_ptr<Attempt>> attempts_;
};

}
