/*
 * Turns the terminal's stop, continue, interrupt, hang-up and termination signals into handler
 * calls on the main run loop. The constructor blocks these signals, opens a signalfd for them and
 * registers the object as a poll source. collect() offers that descriptor to the loop's poll, and
 * dispatch() drains it and passes each signal to handle(). The destructor removes the source,
 * closes the descriptor and restores the earlier mask.
 */
#include "core/LifecycleSignals.h"

#include "kit/base/Log.h"

#include <cerrno>
#include <cstring>

#include <sys/signalfd.h>
#include <unistd.h>

namespace cq {

namespace {

sigset_t watchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT })
        sigaddset(&set, signal);
    return set;
}

}

LifecycleSignals::LifecycleSignals(Handlers handlers)
    : handlers_(std::move(handlers))
{
    sigset_t set = watchedSignals();
    // Blocking must come first. A signalfd only sees signals that are blocked; otherwise their
    // default actions would still run.
    if (pthread_sigmask(SIG_BLOCK, &set, &previousMask_) != 0) {
        kit::Log::warning("Lifecycle: cannot block the lifecycle signals");
        return;
    }
    // Non-blocking, so dispatch's read loop ends once the queue is empty. Close-on-exec keeps the
    // descriptor out of programs the process executes.
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        kit::Log::warning(std::string("Lifecycle: cannot watch the lifecycle signals: ") + std::strerror(errno));
        // On failure the earlier mask comes back, so the default actions apply again and
        // isWatching() answers false.
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        return;
    }
    kit::RunLoop::main().addSource(this);
}

LifecycleSignals::~LifecycleSignals()
{
    // A failed construction registered nothing and opened nothing, so there is nothing to undo.
    if (fd_ < 0)
        return;
    kit::RunLoop::main().removeSource(this);
    ::close(fd_);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void LifecycleSignals::collect(std::vector<pollfd>& fds, double&)
{
    if (fd_ >= 0)
        fds.push_back(pollfd { fd_, POLLIN, 0 });
}

void LifecycleSignals::dispatch(std::span<const pollfd> fds)
{
    // Only the first entry is checked, since this source adds just one descriptor in collect().
    if (fds.empty() || !(fds.front().revents & POLLIN))
        return;
    signalfd_siginfo info;
    // Signals that arrived together are read one record at a time, until a read returns less than
    // a full record.
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        handle(static_cast<int>(info.ssi_signo));
}

void LifecycleSignals::handle(int signal)
{
    switch (signal) {
    case SIGTSTP:
        // The background handler runs before the process stops, while it can still act.
        if (handlers_.background)
            handlers_.background();
        // The stop itself, which the blocked SIGTSTP no longer makes.
        ::raise(SIGSTOP);
        break;
    case SIGCONT:
        if (handlers_.foreground)
            handlers_.foreground();
        break;
    case SIGINT:
        // A set interrupt handler replaces termination; without one, Ctrl-C falls through to
        // terminate.
        if (handlers_.interrupt) {
            handlers_.interrupt();
            break;
        }
        if (handlers_.terminate)
            handlers_.terminate();
        break;
    default:
        if (handlers_.terminate)
            handlers_.terminate();
        break;
    }
}

}
