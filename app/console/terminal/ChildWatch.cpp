/*
 * Starts a child program and watches it on the main loop until it ends. `start` forks and execs; a
 * close-on-exec pipe carries the exec's errno back, so a failed start is known before `start`
 * returns. The watch polls a pidfd where the system provides one, or else sets a short timeout.
 * `dispatch` then calls `waitpid` without blocking, telling a stop from an end.
 */
#include "console/terminal/ChildWatch.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace console {

ChildWatch::ChildWatch(pid_t pid, Ended ended, std::function<void()> stopped)
    : pid_(pid)
    , ended_(std::move(ended))
    , stopped_(std::move(stopped))
{
    // With no valid pid nothing is watched, and `running()` stays false.
    if (pid_ <= 0)
        return;
#ifdef SYS_pidfd_open
    // On failure the syscall returns -1, so `collect` falls back to waking every `kEndCheck`
    // seconds.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
#endif
    watching_ = true;
    kit::RunLoop::main().addSource(this);
}

ChildWatch::Started ChildWatch::start(const std::vector<std::string>& argv, const std::function<void()>& setUp)
{
    Started started;
    if (argv.empty()) {
        started.error = ENOENT;
        return started;
    }
    // The child reports a failed exec through a pipe that a good one closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        started.error = errno;
        return started;
    }
    // Built before the fork, so the child only execs or writes and exits.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (setUp)
            setUp();
        // What this program ignores or holds off is not the child's business.
        for (int number : { SIGTTOU, SIGTTIN, SIGTSTP, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGCHLD, SIGWINCH })
            ::signal(number, SIG_DFL);
        // The exec'd program inherits the signal mask, so every signal is unblocked first.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvp(args[0], args.data());
        const int code = errno;
        [[maybe_unused]] auto written = ::write(report[1], &code, sizeof code);
        ::_exit(127);
    }
    ::close(report[1]);
    if (pid < 0) {
        started.error = errno;
        ::close(report[0]);
        return started;
    }
    int code = 0;
    ssize_t n;
    do
        n = ::read(report[0], &code, sizeof code);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // A successful exec closes the pipe and the read returns 0. A full read is the child's errno,
    // and that child is reaped here.
    if (n == static_cast<ssize_t>(sizeof code)) {
        ::waitpid(pid, nullptr, 0);
        started.error = code;
        return started;
    }
    started.pid = pid;
    return started;
}

ChildWatch::~ChildWatch()
{
    stopWatching();
}

void ChildWatch::stopWatching()
{
    if (watching_)
        kit::RunLoop::main().removeSource(this);
    watching_ = false;
    if (pidfd_ >= 0)
        ::close(pidfd_);
    pidfd_ = -1;
}

void ChildWatch::collect(std::vector<pollfd>& fds, double& timeoutSeconds)
{
    if (pidfd_ >= 0)
        fds.push_back(pollfd { pidfd_, POLLIN, 0 });
    else
        timeoutSeconds = std::min(timeoutSeconds, kEndCheck);
    if (stopped_)
        timeoutSeconds = std::min(timeoutSeconds, kStopCheck);
}

void ChildWatch::dispatch(std::span<const pollfd>)
{
    int status = 0;
    pid_t r;
    // Stops are reported only when a `stopped` callback wants them.
    do
        r = ::waitpid(pid_, &status, WNOHANG | (stopped_ ? WUNTRACED : 0));
    while (r < 0 && errno == EINTR);
    if (r == 0)
        return;
    if (r == pid_ && WIFSTOPPED(status)) {
        stopped_();
        return;
    }
    // Ended, or reaped elsewhere (r < 0): either way it is over. The
    // callback comes last, as it may destroy this watch.
    auto ended = std::move(ended_);
    stopWatching();
    // A child reaped elsewhere has no known status, so 0 is passed.
    if (ended)
        ended(r == pid_ ? status : 0);
}

}
