#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include <poll.h>

namespace kit {

// Seconds on a monotonic scale. Tests swap in a ManualClock so that nothing
// in the suite sleeps.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    // A blocking wait on the calling thread; a manual clock just moves on.
    virtual void sleep(double seconds) = 0;
    virtual bool isManual() const { return false; }
};

class SystemClock final : public Clock {
public:
    double now() const override;
    void sleep(double seconds) override;
};

class ManualClock final : public Clock {
public:
    double now() const override { return now_; }
    void sleep(double seconds) override { now_ += seconds; }
    bool isManual() const override { return true; }
    void set(double t) { now_ = t; }

private:
    double now_ = 1000.0;
};

// A socket source plugged into the loop (the HTTP client's sockets).
class PollSource {
public:
    virtual ~PollSource() = default;
    // Appends the descriptors to watch and may lower `timeoutSeconds`.
    virtual void collect(std::vector<pollfd>& fds, double& timeoutSeconds) = 0;
    // Receives the entries it appended, with their revents filled.
    virtual void dispatch(std::span<const pollfd> fds) = 0;
};

class RunLoop;

// Cancels its timer when destroyed or reset. Move-only.
class Timer {
public:
    Timer() = default;
    Timer(Timer&& other) noexcept;
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    void cancel();
    bool active() const;
    // Lets the timer outlive this handle.
    void detach() { id_ = 0; }

private:
    friend class RunLoop;
    Timer(std::weak_ptr<void> loopAlive, RunLoop* loop, std::uint64_t id)
        : loopAlive_(std::move(loopAlive))
        , loop_(loop)
        , id_(id)
    {
    }
    std::weak_ptr<void> loopAlive_;
    RunLoop* loop_ = nullptr;
    std::uint64_t id_ = 0;
};

// The one main loop of the process. Everything of the system runs on it;
// other threads hand work over with post().
class RunLoop {
public:
    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    static RunLoop& main();
    // Tests start each case from a fresh loop.
    static void resetMain();

    void setClock(std::shared_ptr<Clock> clock);
    Clock& clock() const { return *clock_; }
    double now() const { return clock_->now(); }

    // Thread-safe; wakes the loop.
    void post(std::function<void()> task);
    [[nodiscard]] Timer after(double seconds, std::function<void()> fn);
    [[nodiscard]] Timer every(double seconds, std::function<void()> fn);

    void addSource(PollSource* source);
    void removeSource(PollSource* source);

    // Runs posted tasks and due timers, then waits at most `maxWait` seconds
    // for sockets, posts or the next timer. Answers whether anything ran.
    bool runOnce(double maxWait);
    // Runs everything that is ready without waiting for time to pass.
    void runUntilIdle();
    void run();
    void quit();
    // Runs until `predicate` holds; false when `timeout` passed first. With a
    // manual clock the timeout is measured in real time (sockets and other
    // threads still take real time), and timers only fire through advance().
    bool runUntil(const std::function<bool()>& predicate, double timeout);

    // With a manual clock: moves time on, firing timers in order as they fall due.
    void advance(double seconds);

    // Posted tasks waiting, or timers already due.
    bool hasPendingWork() const;

private:
    friend class Timer;
    struct TimerEntry {
        double due;
        double interval; // 0 for a one-shot timer
        // Shared so that a repeating timer keeps its captured state between
        // firings while the loop calls it outside the lock.
        std::shared_ptr<std::function<void()>> fn;
    };
    void cancelTimer(std::uint64_t id);
    bool timerActive(std::uint64_t id) const;
    bool runPosted();
    bool fireDueTimers();
    // Removes the earliest timer due at or before `limit` (created before
    // `maxId`), rescheduling it when it repeats; null when none.
    std::shared_ptr<std::function<void()>> takeDueTimer(double limit, std::uint64_t maxId, double* due);
    bool pollOnce(double timeoutSeconds);
    void wake();

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<int> alive_;
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
    std::map<std::uint64_t, TimerEntry> timers_;
    std::uint64_t nextTimer_ = 1;
    std::vector<PollSource*> sources_;
    int wakeFd_ = -1;
    bool quit_ = false;
};

}
