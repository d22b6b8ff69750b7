#pragma once

#include "kit/base/RunLoop.h"

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace console {

// Waits for a program this one started, on the main loop, which goes on
// meanwhile: `ended` gets its wait status once it has ended (and is
// reaped). A program that has the terminal may be stopped (Ctrl-Z typed
// into it): when `stopped` is given the watch looks for that too and calls
// it each time. Destroyed before the end, it stops watching and leaves the
// program be.
class ChildWatch : public kit::PollSource {
public:
    using Ended = std::function<void(int status)>;
    ChildWatch(pid_t pid, Ended ended, std::function<void()> stopped = nullptr);
    ~ChildWatch() override;
    ChildWatch(const ChildWatch&) = delete;
    ChildWatch& operator=(const ChildWatch&) = delete;

    // Starts `argv` (its program found on PATH) as a child: `setUp` runs in
    // it first (only calls that are safe after a fork), then it gets the
    // signals a program expects. Answers its pid, or -1 and the reason (an
    // errno) when it could not start; a program that failed to start is
    // not left behind.
    struct Started {
        pid_t pid = -1;
        int error = 0;
    };
    static Started start(const std::vector<std::string>& argv, const std::function<void()>& setUp);

    pid_t pid() const { return pid_; }
    bool running() const { return watching_; }

    void collect(std::vector<pollfd>& fds, double& timeoutSeconds) override;
    void dispatch(std::span<const pollfd> fds) override;

    // How often a stop is looked for, and how often the end is where the
    // system cannot tell it through a descriptor.
    static constexpr double kStopCheck = 0.2;
    static constexpr double kEndCheck = 0.05;

private:
    void stopWatching();

    pid_t pid_;
    Ended ended_;
    std::function<void()> stopped_;
    // Readable once the program has ended; -1 where the system has none.
    int pidfd_ = -1;
    bool watching_ = false;
};

}
