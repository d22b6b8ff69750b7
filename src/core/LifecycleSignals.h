#pragma once

#include "kit/base/RunLoop.h"

#include <functional>

#include <signal.h>

namespace cq {

// The terminal's stand-ins for the platform's lifecycle events, delivered on
// the main loop: a stop (Ctrl-Z) enters the background before the process
// stops, a continue returns to the foreground, a hang-up or a termination
// request ends the program, and so does an interrupt (Ctrl-C) unless a
// handler of its own says what it does. The signals are taken from
// the calling thread's mask while the object lives, so it must be made on
// the main thread before any other thread starts.
class LifecycleSignals final : public kit::PollSource {
public:
    struct Handlers {
        std::function<void()> background;
        std::function<void()> foreground;
        std::function<void()> terminate;
        // Null: an interrupt terminates.
        std::function<void()> interrupt = nullptr;
    };

    explicit LifecycleSignals(Handlers handlers);
    ~LifecycleSignals() override;
    LifecycleSignals(const LifecycleSignals&) = delete;
    LifecycleSignals& operator=(const LifecycleSignals&) = delete;

    // Whether the signals are being watched (false when the system refused).
    bool isWatching() const { return fd_ >= 0; }

    void collect(std::vector<pollfd>& fds, double& timeoutSeconds) override;
    void dispatch(std::span<const pollfd> fds) override;

private:
    void handle(int signal);

    Handlers handlers_;
    sigset_t previousMask_ {};
    int fd_ = -1;
};

}
