/*
 * Runs line mode as one of the main loop's sources: readInput splits the input descriptor into
 * lines, and nextCommand runs each through the command interpreter. A command that draws starts a
 * wait, and settle checks it about every 0.05 s until the program has been idle long enough, then
 * renders and prints one numbered frame. While a wait runs or lines are queued the descriptor is
 * not polled, so commands run one at a time. Quitting goes through askOrFinish, which may turn the
 * next typed line into an answer, and finish calls quit_ at most once.
 */
#include "console/terminal/LineConsole.h"

#include "console/input/KeyHandler.h"
#include "console/presenter/Presenter.h"
#include "console/terminal/TerminalHandOff.h"
#include "console/text/TextLine.h"

#include "kit/base/Text.h"

#include "kit/ui/Application.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace console {

LineConsole::LineConsole(Presenter& presenter, std::function<void()> quit)
    : LineConsole(presenter, std::move(quit), Options {})
{
}

LineConsole::LineConsole(Presenter& presenter, std::function<void()> quit, Options options)
    : presenter_(presenter)
    , actions_(presenter)
    , interpreter_(actions_, TerminalHandOff::runAndWait)
    , quit_(std::move(quit))
    , options_(options)
{
}

LineConsole::~LineConsole()
{
    stop();
}

void LineConsole::start()
{
    if (started_)
        return;
    started_ = true;
    auto& loop = kit::RunLoop::main();
    loop.addSource(this);
    waiting_ = true;
    waitNoted_ = false;
    // The first frame is a wait like any command's: with the default startDelay of 1.5, a start at
    // t=10 prints nothing before t=11.5, and the frame is headed "start" as number 0.
    waitStart_ = lastBusy_ = loop.now();
    notBefore_ = waitStart_ + options_.startDelay;
    heading_ = "start";
}

void LineConsole::stop()
{
    if (!started_)
        return;
    started_ = false;
    aside_ = false;
    kit::RunLoop::main().removeSource(this);
}

void LineConsole::stepAside()
{
    // exchange makes a second stepAside do nothing, so the source is removed once, and comeBack
    // adds it again only after a stepAside.
    if (!started_ || std::exchange(aside_, true))
        return;
    kit::RunLoop::main().removeSource(this);
}

void LineConsole::comeBack()
{
    if (!started_ || !std::exchange(aside_, false))
        return;
    kit::RunLoop::main().addSource(this);
}

void LineConsole::interrupt()
{
    const double now = kit::RunLoop::main().now();
    // While the question is open, a second Ctrl-C quits only once KeyHandler::kPause has passed
    // since it was asked; a quicker one is ignored.
    if (asking_) {
        if (now - askedAt_ >= KeyHandler::kPause)
            finish();
        return;
    }
    askOrFinish();
}

void LineConsole::askOrFinish()
{
    const std::string unsent = started_ && ::isatty(options_.inputFd) ? actions_.unsentText() : std::string();
    if (unsent.empty()) {
        finish();
        return;
    }
    asking_ = true;
    askedAt_ = kit::RunLoop::main().now();
    // Lines already read or still buffered are dropped, so only a line typed after the question
    // can answer it.
    lines_.clear();
    buffer_.clear();
    const std::string question = "! Quit and throw away " + unsent
        + "? Type y and Enter to quit (or Ctrl-C again); any other line keeps it.\n";
    std::fputs(TextLine(question).plain().c_str(), options_.output);
    std::fflush(options_.output);
}

bool LineConsole::idle() const
{
    return kit::Application::shared().networkActivityCount() == 0 && !kit::RunLoop::main().hasPendingWork()
        && !presenter_.pages().busy();
}

void LineConsole::collect(std::vector<pollfd>& fds, double& timeoutSeconds)
{
    if (finished_)
        return;
    // The descriptor is not polled while a frame is awaited or lines are queued, so the next line
    // is read only after the previous command's frame; a zero timeout brings dispatch back at once
    // to take a queued line or finish at end of input.
    if (waiting_ || !lines_.empty() || eof_) {
        // Look again soon: to see the program settle, or to take the next line.
        timeoutSeconds = std::min(timeoutSeconds, waiting_ ? 0.05 : 0.0);
        return;
    }
    fds.push_back(pollfd { options_.inputFd, POLLIN, 0 });
}

void LineConsole::dispatch(std::span<const pollfd> fds)
{
    if (finished_)
        return;
    if (!fds.empty() && (fds.front().revents & (POLLIN | POLLHUP | POLLERR)))
        readInput();
    if (waiting_) {
        settle();
        if (waiting_)
            return;
    }
    if (!lines_.empty())
        nextCommand();
    else if (eof_ && !waiting_)
        finish();
}

void LineConsole::settle()
{
    auto& loop = kit::RunLoop::main();
    const double now = loop.now();
    if (!idle())
        lastBusy_ = now;
    // A wait ends when maxWait has passed, or once notBefore_ is reached and the program has been
    // idle for quietTime: with quietTime 0.3 and work last seen at t=10.2, the frame comes at
    // t=10.5 at the earliest.
    const bool timedOut = now - waitStart_ >= options_.maxWait;
    noteWait(now);
    if (!timedOut && (now < notBefore_ || now - lastBusy_ < options_.quietTime))
        return;
    presenter_.render();
    // Drawing may start work of its own (a web page's fetch): wait for that too.
    if (!timedOut && !idle()) {
        lastBusy_ = now;
        return;
    }
    if (timedOut)
        message_ += (message_.empty() ? "" : "\n") + std::string("(the program is still busy)");
    print();
    waiting_ = false;
}

void LineConsole::noteWait(double now)
{
    // A user at a terminal, unlike a script, would take a silent wait for
    // a forum that does not answer for a hang.
    if (waitNoted_ || now - waitStart_ < options_.waitNote || kit::Application::shared().networkActivityCount() == 0
        || !::isatty(options_.inputFd))
        return;
    waitNoted_ = true;
    std::fputs("... waiting for the forum to answer (Ctrl-C quits)\n", options_.output);
    std::fflush(options_.output);
}

void LineConsole::print()
{
    for (auto& notice : presenter_.takeNotices())
        message_ += (message_.empty() ? "" : "\n") + notice;
    std::string out = "==== " + std::to_string(frameNumber_++) + ": " + TextLine(heading_).plain() + " ====\n";
    std::size_t start = 0;
    // Each line of message_ becomes its own "! " line above the frame: "a\nb" gives "! a" and "!
    // b", and an empty message_ gives none.
    while (start < message_.size()) {
        std::size_t end = message_.find('\n', start);
        if (end == std::string::npos)
            end = message_.size();
        // Messages may quote outside text (a link's address).
        out += "! " + TextLine(message_.substr(start, end - start)).plain() + "\n";
        start = end + 1;
    }
    out += presenter_.frame().text();
    std::fputs(out.c_str(), options_.output);
    std::fflush(options_.output);
    message_.clear();
}

void LineConsole::readInput()
{
    char chunk[4096];
    const ssize_t n = ::read(options_.inputFd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // Zero bytes or any other error ends the input; a last line without its newline is still
    // queued and runs.
    if (n <= 0) {
        eof_ = true;
        if (!buffer_.empty())
            lines_.push_back(std::move(buffer_));
        buffer_.clear();
        return;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = buffer_.find('\n')) != std::string::npos) {
        lines_.push_back(buffer_.substr(0, nl));
        buffer_.erase(0, nl + 1);
    }
}

void LineConsole::nextCommand()
{
    const std::string line = lines_.front();
    lines_.pop_front();
    if (std::exchange(asking_, false)) {
        const auto answer = kit::trim(line, " \t\r");
        if (answer == "y" || answer == "yes") {
            finish();
            return;
        }
        // Any other line is the answer that keeps the text, never a command:
        // a line typed without seeing the question must not act as well.
        std::string kept = "! kept: nothing was thrown away";
        // An empty line, n or no keeps the text without more; any other answer is echoed back
        // through echo, masked as the heading would be, and says it did not run.
        if (!answer.empty() && answer != "n" && answer != "no")
            kept += " (\"" + interpreter_.echo(line) + "\" answered the question and did not run: type it again to run it)";
        std::fputs((TextLine(kept).plain() + "\n").c_str(), options_.output);
        std::fflush(options_.output);
        return;
    }
    // Shown back in the heading, secrets masked: asked before the command runs.
    const std::string echoed = interpreter_.echo(line);
    auto result = interpreter_.execute(line);
    if (result.quit) {
        // Typed at a terminal, quit is Ctrl-C's way in words: it asks the same.
        askOrFinish();
        return;
    }
    if (!result.draws)
        return;
    auto& loop = kit::RunLoop::main();
    heading_ = echoed;
    message_ = result.message;
    waiting_ = true;
    waitNoted_ = false;
    waitStart_ = lastBusy_ = loop.now();
    notBefore_ = waitStart_ + result.wait;
    // A command's own wait moves the start of maxWait to its end: a wait of 5 at t=100 allows the
    // frame from t=105 and times out at t=150 with maxWait 45.
    if (result.wait > 0)
        waitStart_ = notBefore_;
}

void LineConsole::finish()
{
    // finished_ makes every later call, and every later collect and dispatch, do nothing,
    // whichever way the quit came.
    if (finished_)
        return;
    finished_ = true;
    if (quit_)
        quit_();
}

}
