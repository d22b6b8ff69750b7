#pragma once

#include <functional>

namespace kit {

// The process-wide instances (the main loop, the user defaults, the window,
// the data hub, ...) say here how they are dropped, so that a test can start
// each case from a fresh process state with one call. Each registers once,
// beside its own shared() accessor; the next use after a reset makes a new one.
class SharedInstances {
public:
    // The order of the reset: what holds the screens goes first, then the
    // system's own hubs, the platform's services, the base kit and last the
    // main loop, which what went before may still post to as it goes.
    enum class Tier { Screens, System, Services, Base, Loop };

    // Answers true, so that a registration can initialise a constant.
    static bool add(Tier tier, std::function<void()> reset);
    // Every registered reset, tier by tier; within a tier the latest
    // registered first.
    static void resetAll();
};

}
