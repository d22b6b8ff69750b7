/*
 * Checks that cq::LifecycleSignals turns process signals into callbacks run on the main run loop.
 * In the first test, SIGCONT reaches the foreground callback and SIGTERM, SIGINT and SIGHUP each
 * reach terminate. In the second, SIGINT goes to the interrupt callback when one is given. Once
 * the watcher is destroyed, SIGTERM is unblocked again.
 */
#include "core/LifecycleSignals.h"

#include "kit/base/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

namespace {

// Reads the calling thread's signal mask without changing it (the new-set argument is null) and
// reports whether the signal is in it.
bool blocked(int signal)
{
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

class LifecycleSignalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting the main loop in both SetUp and TearDown gives each test a fresh loop with a
        // manual clock and no callbacks left from another test.
        kit::RunLoop::resetMain();
        kit::RunLoop::main().setClock(std::make_shared<kit::ManualClock>());
    }
    void TearDown() override { kit::RunLoop::resetMain(); }
};

TEST_F(LifecycleSignalsTest, SignalsBecomeLifecycleEventsOnTheMainLoop)
{
    ASSERT_FALSE(blocked(SIGTERM));
    int foreground = 0;
    int terminate = 0;
    {
        cq::LifecycleSignals signals({ .background = {}, .foreground = [&] { ++foreground; }, .terminate = [&] { ++terminate; } });
        ASSERT_TRUE(signals.isWatching());

        ::raise(SIGCONT);
        // runUntil gives up after 5 and returns false, so a signal that never arrives fails the
        // test instead of hanging it.
        ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return foreground == 1; }, 5));
        for (int signal : { SIGTERM, SIGINT, SIGHUP })
            ::raise(signal);
        // Each of the three signals adds one terminate call, so the counter reaches 3, and SIGCONT
        // is not delivered again.
        ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return terminate == 3; }, 5));
        EXPECT_EQ(foreground, 1);
    }
    // The signals act as before once nobody watches them.
    EXPECT_FALSE(blocked(SIGTERM));
}

TEST_F(LifecycleSignalsTest, AnInterruptGoesToItsOwnHandlerWhenThereIsOne)
{
    int terminate = 0;
    int interrupt = 0;
    cq::LifecycleSignals signals({ .background = {}, .foreground = {}, .terminate = [&] { ++terminate; }, .interrupt = [&] { ++interrupt; } });
    ASSERT_TRUE(signals.isWatching());
    ::raise(SIGINT);
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return interrupt == 1; }, 5));
    EXPECT_EQ(terminate, 0);
}

}
