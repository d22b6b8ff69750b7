/*
 * Checks the main kit::RunLoop driven by a ManualClock. Timers fire by due time, then creation
 * order, and Timer handles cancel their timer when cancelled, dropped or assigned over. Also
 * covered are repeating timers, posts from other threads run in order on the loop thread, task
 * rounds, quit and restart, and poll sources dispatched when their descriptor is ready. The
 * fixture resets the main loop and installs a fresh manual clock, so time moves only when a test
 * advances it.
 */
#include "kit/base/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::RunLoop::resetMain();
        loop().setClock(clock);
    }
    void TearDown() override { kit::RunLoop::resetMain(); }
    kit::RunLoop& loop() { return kit::RunLoop::main(); }

    std::shared_ptr<kit::ManualClock> clock = std::make_shared<kit::ManualClock>();
};

// A pipe whose read end the loop watches, standing in for a socket.
class PipeSource : public kit::PollSource {
public:
    PipeSource() { EXPECT_EQ(::pipe(fds), 0); }
    ~PipeSource() override
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    // Adds the pipe's read end for POLLIN and lowers the loop's timeout to at most 60 seconds.
    void collect(std::vector<pollfd>& out, double& timeout) override
    {
        out.push_back(pollfd { fds[0], POLLIN, 0 });
        timeout = std::min(timeout, 60.0);
    }
    void dispatch(std::span<const pollfd> ready) override
    {
        // The span holds only the entries this source added, so there is exactly one.
        ASSERT_EQ(ready.size(), 1u);
        if (ready[0].revents & POLLIN) {
            char c;
            if (::read(fds[0], &c, 1) == 1) {
                received.push_back(c);
            }
        }
    }
    int fds[2] = { -1, -1 };
    std::string received;
};

}

TEST_F(RunLoopTest, TimersFireInDueOrderThenCreationOrderAtTheirOwnTime)
{
    std::vector<std::pair<std::string, double>> fired;
    const double start = clock->now();
    // note builds a timer callback that records its name and the elapsed manual time; the name is
    // copied because note's argument dies when note returns.
    auto note = [&](std::string name) { return [&fired, &start, this, name] { fired.emplace_back(name, clock->now() - start); }; };
    kit::Timer late = loop().after(3.0, note("late"));
    kit::Timer first = loop().after(1.0, note("first"));
    kit::Timer tieA = loop().after(2.0, note("tieA"));
    kit::Timer tieB = loop().after(2.0, note("tieB"));
    kit::Timer now = loop().after(0.0, note("now"));

    // Only the timer due at 0 fires; runUntilIdle does not move the clock.
    loop().runUntilIdle();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, "now");

    // Advancing 2.5 fires first at 1.0, then tieA and tieB at 2.0 in creation order, each seeing
    // the clock at its own due time; late, due at 3.0, stays active.
    loop().advance(2.5);
    const std::vector<std::pair<std::string, double>> expected = { { "now", 0.0 }, { "first", 1.0 }, { "tieA", 2.0 }, { "tieB", 2.0 } };
    EXPECT_EQ(fired, expected);
    EXPECT_DOUBLE_EQ(clock->now() - start, 2.5);
    EXPECT_TRUE(late.active());
    EXPECT_FALSE(first.active());

    loop().advance(1.0);
    EXPECT_EQ(fired.back().first, "late");
}

TEST_F(RunLoopTest, CancelledTimersNeverFireWhetherByHandleDropOrByAnotherTimer)
{
    int fired = 0;
    kit::Timer kept = loop().after(1.0, [&] { ++fired; });
    kept.cancel();
    (void)loop().after(1.0, [&] { ++fired; }); // handle dropped at once
    // Both fall due in the same step; the earlier-made one cancels the other.
    kit::Timer victim;
    // killer was made before victim, so at 2.0 it runs first and cancels victim before victim can
    // fire.
    kit::Timer killer = loop().after(2.0, [&] { victim.cancel(); });
    victim = loop().after(2.0, [&] { ++fired; });
    kit::Timer moved;
    {
        kit::Timer inner = loop().after(1.0, [&] { ++fired; });
        moved = std::move(inner);
    }
    moved = kit::Timer(); // assigning over a handle cancels its timer

    loop().advance(10.0);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(victim.active());
}

TEST_F(RunLoopTest, RepeatingTimersFireOncePerIntervalAndKeepTheirState)
{
    std::vector<int> counts;
    // n lives in the mutable lambda and persists across firings; advancing 3.5 gives firings at 1,
    // 2 and 3.
    kit::Timer tick = loop().every(1.0, [&counts, n = 0]() mutable { counts.push_back(++n); });
    loop().advance(3.5);
    EXPECT_EQ(counts, (std::vector<int> { 1, 2, 3 }));
    tick = kit::Timer();
    loop().advance(5.0);
    EXPECT_EQ(counts.size(), 3u);
}

TEST_F(RunLoopTest, TimersScheduledWhileAdvancingFireWithinTheSameAdvance)
{
    std::vector<double> times;
    const double start = clock->now();
    kit::Timer second;
    kit::Timer first = loop().after(1.0, [&] {
        times.push_back(clock->now() - start);
        // The new timer falls due at 2.0, inside the 5.0 advance, so it fires in the same call.
        second = loop().after(1.0, [&] { times.push_back(clock->now() - start); });
    });
    loop().advance(5.0);
    EXPECT_EQ(times, (std::vector<double> { 1.0, 2.0 }));
}

TEST_F(RunLoopTest, ManualClockRunOnceNeverWaitsForATimer)
{
    bool fired = false;
    kit::Timer t = loop().after(100.0, [&] { fired = true; });
    // A system clock would block here for 100 s; the manual one returns.
    EXPECT_FALSE(loop().runOnce(0.0));
    EXPECT_FALSE(fired);
    EXPECT_FALSE(loop().runUntil([&] { return fired; }, 0.0));
    // The launch's blocking wait moves manual time on without firing anything.
    loop().clock().sleep(200.0);
    EXPECT_FALSE(fired);
    // After sleeping 200 the timer is overdue but not yet fired, so work is still pending.
    EXPECT_TRUE(loop().hasPendingWork());
    loop().runUntilIdle();
    EXPECT_TRUE(fired);
}

TEST_F(RunLoopTest, PostsFromOtherThreadsRunOnTheLoopThreadInOrder)
{
    const auto loopThread = std::this_thread::get_id();
    std::vector<int> seen;
    std::atomic<bool> wrongThread { false };
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            // Each posted task runs on the loop thread, in the order the worker posted it.
            loop().post([&, i] {
                wrongThread = wrongThread || std::this_thread::get_id() != loopThread;
                seen.push_back(i);
            });
        }
    });
    // The eventfd wake-up ends the wait as soon as posts arrive.
    EXPECT_TRUE(loop().runUntil([&] { return seen.size() == 100; }, 30.0));
    worker.join();
    EXPECT_FALSE(wrongThread);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    }
}

TEST_F(RunLoopTest, TasksPostedByATaskRunInALaterRound)
{
    std::vector<std::string> order;
    loop().post([&] {
        order.push_back("a");
        // A task posted while a round runs waits for the next round, so it comes after "b".
        loop().post([&] { order.push_back("c"); });
    });
    loop().post([&] { order.push_back("b"); });
    loop().runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string> { "a", "b", "c" }));
}

TEST_F(RunLoopTest, QuitFromATaskEndsRunAndRunCanStartAgain)
{
    int rounds = 0;
    loop().post([&] {
        ++rounds;
        loop().quit();
    });
    // run returns after quit, and a second run starts afresh.
    loop().run();
    loop().post([&] {
        ++rounds;
        loop().quit();
    });
    loop().run();
    EXPECT_EQ(rounds, 2);
}

TEST_F(RunLoopTest, PollSourcesAreDispatchedWhenTheirDescriptorIsReady)
{
    PipeSource source;
    loop().addSource(&source);
    ASSERT_EQ(::write(source.fds[1], "x", 1), 1);
    // runUntil waits up to 30 seconds for the byte to be dispatched.
    EXPECT_TRUE(loop().runUntil([&] { return !source.received.empty(); }, 30.0));
    EXPECT_EQ(source.received, "x");
    loop().removeSource(&source);
    ASSERT_EQ(::write(source.fds[1], "y", 1), 1);
    // After removeSource the loop no longer polls the pipe, so "y" stays unread.
    loop().runOnce(0.0);
    EXPECT_EQ(source.received, "x");
}

TEST_F(RunLoopTest, TimerHandlesOutlivingTheirLoopAreHarmless)
{
    kit::Timer survivor = loop().after(1.0, [] { });
    // resetMain destroys the loop; afterwards the handle reports inactive and cancel has nothing
    // to do.
    kit::RunLoop::resetMain();
    EXPECT_FALSE(survivor.active());
    survivor.cancel();
}
