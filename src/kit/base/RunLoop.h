#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <utility>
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

// Where other threads hand work to a loop: the one place of the kit that
// takes a lock. A thread keeps the inbox it was given, so a post after the
// loop is gone is simply dropped.
class LoopInbox {
public:
    // Throws std::system_error when the wake-up descriptor cannot be made:
    // without it a post from another thread would never wake the loop.
    LoopInbox();
    ~LoopInbox();
    LoopInbox(const LoopInbox&) = delete;
    LoopInbox& operator=(const LoopInbox&) = delete;

    // Thread-safe; wakes the loop.
    void post(std::function<void()> task);
    void wake();

    // Work handed to another thread that will post its result: while one is
    // out, the loop counts as busy (runUntilIdle() waits for it). Made on the
    // loop's thread, kept by the worker; posting through it, or dropping it,
    // ends the promise.
    class Promise {
    public:
        Promise() = default;
        Promise(Promise&& other) noexcept;
        Promise& operator=(Promise&& other) noexcept;
        Promise(const Promise&) = delete;
        Promise& operator=(const Promise&) = delete;
        ~Promise();
        void post(std::function<void()> task);

    private:
        friend class LoopInbox;
        explicit Promise(std::shared_ptr<LoopInbox> inbox);
        void release();
        std::shared_ptr<LoopInbox> inbox_;
    };
    static Promise promise(const std::shared_ptr<LoopInbox>& inbox);
    // Promises not yet kept.
    int outstanding() const { return outstanding_.load(); }

private:
    friend class RunLoop;
    std::vector<std::function<void()>> take();
    bool empty();

    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    std::atomic<int> outstanding_ = 0;
    int wakeFd_ = -1;
};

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
    struct Table;
    Timer(std::weak_ptr<Table> table, std::uint64_t id)
        : table_(std::move(table))
        , id_(id)
    {
    }
    std::weak_ptr<Table> table_;
    std::uint64_t id_ = 0;
};

// The one main loop of the process. Everything of the system runs on it and
// calls it from its thread only; other threads hand work over through its
// inbox (post() is the one call that is safe from any thread).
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
    void post(std::function<void()> task) { inbox_->post(std::move(task)); }
    // For a thread that reports back later: its posts outlive the loop safely.
    const std::shared_ptr<LoopInbox>& inbox() const { return inbox_; }
    [[nodiscard]] Timer after(double seconds, std::function<void()> fn);
    [[nodiscard]] Timer every(double seconds, std::function<void()> fn);

    void addSource(PollSource* source);
    void removeSource(PollSource* source);

    // Runs posted tasks and due timers, then waits at most `maxWait` seconds
    // for sockets, posts or the next timer. Answers whether anything ran.
    bool runOnce(double maxWait);
    // Runs everything that is ready without waiting for time to pass, and
    // waits for the results that other threads promised to post.
    void runUntilIdle();
    void run();
    // Safe from any thread (a signal's watcher).
    void quit();
    // Runs until `predicate` holds; false when `timeout` passed first. With a
    // manual clock the timeout is measured in real time (sockets and other
    // threads still take real time), and timers only fire through advance().
    bool runUntil(const std::function<bool()>& predicate, double timeout);

    // With a manual clock: moves time on, firing timers in order as they fall due.
    void advance(double seconds);

    // Posted tasks waiting, promised ones still out, or timers already due.
    bool hasPendingWork() const;

private:
    Timer schedule(double due, double interval, std::function<void()> fn);
    bool runPosted();
    bool fireDueTimers();
    // Removes the earliest timer due at or before `limit` (created before
    // `maxId`), rescheduling it when it repeats; null when none.
    std::shared_ptr<std::function<void()>> takeDueTimer(double limit, std::uint64_t maxId, double* due);
    bool pollOnce(double timeoutSeconds);

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<LoopInbox> inbox_;
    std::shared_ptr<Timer::Table> timers_;
    std::vector<PollSource*> sources_;
    std::atomic<bool> quit_ = false;
};

// The timers of a loop, earliest first. Shared with the Timer handles so
// that a handle outliving its loop does nothing.
struct Timer::Table {
    struct Entry {
        double due;
        double interval; // 0 for a one-shot timer
        // Shared so that a repeating timer keeps its captured state between
        // firings while it runs.
        std::shared_ptr<std::function<void()>> fn;
    };
    std::map<std::uint64_t, Entry> byId;
    std::set<std::pair<double, std::uint64_t>> byDue;
    std::uint64_t nextId = 1;

    // The entry leaves the table; what it captured is destroyed by the caller.
    std::map<std::uint64_t, Entry>::node_type remove(std::uint64_t id);
};

}
