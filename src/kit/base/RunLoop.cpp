#include "kit/base/RunLoop.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

namespace kit {

// ---- Clocks ------------------------------------------------------------------

double SystemClock::now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep(double seconds)
{
    if (seconds > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

// ---- Timer handle -------------------------------------------------------------

Timer::Timer(Timer&& other) noexcept
    : loopAlive_(std::move(other.loopAlive_))
    , loop_(other.loop_)
    , id_(other.id_)
{
    other.id_ = 0;
    other.loop_ = nullptr;
}

Timer& Timer::operator=(Timer&& other) noexcept
{
    if (this != &other) {
        cancel();
        loopAlive_ = std::move(other.loopAlive_);
        loop_ = other.loop_;
        id_ = other.id_;
        other.id_ = 0;
        other.loop_ = nullptr;
    }
    return *this;
}

Timer::~Timer()
{
    cancel();
}

void Timer::cancel()
{
    if (id_ != 0) {
        if (auto alive = loopAlive_.lock()) {
            loop_->cancelTimer(id_);
        }
        id_ = 0;
    }
}

bool Timer::active() const
{
    if (id_ == 0) {
        return false;
    }
    auto alive = loopAlive_.lock();
    return alive && loop_->timerActive(id_);
}

// ---- The main loop --------------------------------------------------------------

namespace {

    std::mutex& mainMutex()
    {
        static std::mutex m;
        return m;
    }

    std::unique_ptr<RunLoop>& mainSlot()
    {
        static std::unique_ptr<RunLoop> slot;
        return slot;
    }

    // Timers repeat at least this far apart, so that every(0) cannot spin.
    constexpr double kMinInterval = 0.001;

}

RunLoop::RunLoop()
    : clock_(std::make_shared<SystemClock>())
    , alive_(std::make_shared<int>(0))
    , wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

RunLoop::~RunLoop()
{
    // Handles must no longer reach this loop; what the tasks and timers
    // capture is destroyed outside the lock, since it may hold handles too.
    alive_.reset();
    std::vector<std::function<void()>> posted;
    std::map<std::uint64_t, TimerEntry> timers;
    {
        std::lock_guard lock(mutex_);
        posted.swap(posted_);
        timers.swap(timers_);
        sources_.clear();
    }
    posted.clear();
    timers.clear();
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

RunLoop& RunLoop::main()
{
    std::lock_guard lock(mainMutex());
    auto& slot = mainSlot();
    if (!slot) {
        slot = std::make_unique<RunLoop>();
    }
    return *slot;
}

void RunLoop::resetMain()
{
    std::unique_ptr<RunLoop> old;
    {
        std::lock_guard lock(mainMutex());
        old = std::move(mainSlot());
        mainSlot() = std::make_unique<RunLoop>();
    }
    // Destroyed outside the lock: leftover tasks may ask for the main loop.
}

void RunLoop::setClock(std::shared_ptr<Clock> clock)
{
    if (clock) {
        clock_ = std::move(clock);
    }
}

void RunLoop::post(std::function<void()> task)
{
    if (!task) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }
    wake();
}

Timer RunLoop::after(double seconds, std::function<void()> fn)
{
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextTimer_++;
        double delay = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
        timers_.emplace(id, TimerEntry { clock_->now() + delay, 0.0, std::make_shared<std::function<void()>>(std::move(fn)) });
    }
    wake();
    return Timer(alive_, this, id);
}

Timer RunLoop::every(double seconds, std::function<void()> fn)
{
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextTimer_++;
        double interval = std::isfinite(seconds) ? std::max(seconds, kMinInterval) : kMinInterval;
        timers_.emplace(id, TimerEntry { clock_->now() + interval, interval, std::make_shared<std::function<void()>>(std::move(fn)) });
    }
    wake();
    return Timer(alive_, this, id);
}

void RunLoop::cancelTimer(std::uint64_t id)
{
    std::map<std::uint64_t, TimerEntry>::node_type node;
    {
        std::lock_guard lock(mutex_);
        node = timers_.extract(id);
    }
    // The node (and possibly the last reference to its function) goes here,
    // outside the lock.
}

bool RunLoop::timerActive(std::uint64_t id) const
{
    std::lock_guard lock(mutex_);
    return timers_.count(id) != 0;
}

void RunLoop::addSource(PollSource* source)
{
    if (!source) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
            sources_.push_back(source);
        }
    }
    wake();
}

void RunLoop::removeSource(PollSource* source)
{
    std::lock_guard lock(mutex_);
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void RunLoop::wake()
{
    if (wakeFd_ >= 0) {
        std::uint64_t one = 1;
        // A full counter already means a pending wake-up.
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    }
}

bool RunLoop::runPosted()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(posted_);
    }
    // Tasks posted while this batch runs wait for the next round, so a task
    // that posts itself again cannot starve timers and sockets.
    for (auto& task : batch) {
        task();
        task = nullptr;
    }
    return !batch.empty();
}

std::shared_ptr<std::function<void()>> RunLoop::takeDueTimer(double limit, std::uint64_t maxId, double* due)
{
    std::map<std::uint64_t, TimerEntry>::node_type node;
    std::shared_ptr<std::function<void()>> fn;
    {
        std::lock_guard lock(mutex_);
        auto best = timers_.end();
        // Earliest due first; among equal times the one created first (the
        // map is ordered by id, and only a strictly earlier time wins).
        for (auto it = timers_.begin(); it != timers_.end() && it->first < maxId; ++it) {
            if (it->second.due <= limit && (best == timers_.end() || it->second.due < best->second.due)) {
                best = it;
            }
        }
        if (best == timers_.end()) {
            return nullptr;
        }
        if (due) {
            *due = best->second.due;
        }
        if (best->second.interval > 0) {
            TimerEntry& entry = best->second;
            double next = entry.due + entry.interval;
            double now = clock_->now();
            if (next <= now) {
                // Missed beats are skipped rather than fired in a burst.
                next = now + entry.interval;
            }
            entry.due = next;
            fn = entry.fn;
        } else {
            node = timers_.extract(best);
            fn = std::move(node.mapped().fn);
        }
    }
    return fn;
}

bool RunLoop::fireDueTimers()
{
    std::uint64_t maxId;
    {
        std::lock_guard lock(mutex_);
        maxId = nextTimer_;
    }
    // Timers made by the ones firing now wait for the next round.
    bool ran = false;
    double now = clock_->now();
    while (auto fn = takeDueTimer(now, maxId, nullptr)) {
        if (*fn) {
            (*fn)();
        }
        ran = true;
    }
    return ran;
}

bool RunLoop::pollOnce(double timeoutSeconds)
{
    std::vector<PollSource*> sources;
    {
        std::lock_guard lock(mutex_);
        sources = sources_;
    }
    std::vector<pollfd> fds;
    fds.push_back(pollfd { wakeFd_, POLLIN, 0 });
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    ranges.reserve(sources.size());
    for (PollSource* source : sources) {
        std::size_t start = fds.size();
        source->collect(fds, timeoutSeconds);
        ranges.emplace_back(start, fds.size() - start);
    }
    int ms = 0;
    if (timeoutSeconds > 0) {
        double msReal = std::ceil(timeoutSeconds * 1000.0);
        ms = msReal >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(msReal);
    }
    int n = ::poll(fds.data(), fds.size(), ms);
    if (n < 0) {
        // EINTR and friends: nothing is ready; the sources still get a call
        // so that their own time-outs are served.
        for (auto& fd : fds) {
            fd.revents = 0;
        }
    }
    if (fds[0].revents & POLLIN) {
        std::uint64_t count;
        [[maybe_unused]] auto r = ::read(wakeFd_, &count, sizeof count);
    }
    bool ran = false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        bool stillThere;
        {
            std::lock_guard lock(mutex_);
            stillThere = std::find(sources_.begin(), sources_.end(), sources[i]) != sources_.end();
        }
        if (!stillThere) {
            continue;
        }
        std::span<const pollfd> mine(fds.data() + ranges[i].first, ranges[i].second);
        for (const auto& fd : mine) {
            if (fd.revents != 0) {
                ran = true;
            }
        }
        sources[i]->dispatch(mine);
    }
    return ran;
}

bool RunLoop::runOnce(double maxWait)
{
    bool ran = runPosted();
    ran = fireDueTimers() || ran;

    double timeout = ran ? 0.0 : std::max(maxWait, 0.0);
    {
        std::lock_guard lock(mutex_);
        if (!posted_.empty()) {
            timeout = 0.0;
        } else if (!clock_->isManual() && !timers_.empty()) {
            // A manual clock never waits for a timer: its time moves only
            // through advance().
            double next = std::numeric_limits<double>::infinity();
            for (const auto& [id, entry] : timers_) {
                next = std::min(next, entry.due);
            }
            timeout = std::min(timeout, std::max(next - clock_->now(), 0.0));
        }
    }
    ran = pollOnce(timeout) || ran;
    ran = runPosted() || ran;
    ran = fireDueTimers() || ran;
    return ran;
}

void RunLoop::runUntilIdle()
{
    while (runOnce(0.0)) {
    }
}

void RunLoop::run()
{
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (quit_) {
                quit_ = false;
                return;
            }
        }
        runOnce(3600.0);
    }
}

void RunLoop::quit()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake();
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeout)
{
    // A manual clock does not move by itself, so the limit is real time.
    SystemClock realClock;
    const Clock& limitClock = clock_->isManual() ? static_cast<const Clock&>(realClock) : *clock_;
    const double deadline = limitClock.now() + std::max(timeout, 0.0);
    for (;;) {
        if (predicate()) {
            return true;
        }
        double remaining = deadline - limitClock.now();
        if (remaining <= 0) {
            return predicate();
        }
        runOnce(remaining);
    }
}

void RunLoop::advance(double seconds)
{
    if (!clock_->isManual()) {
        runUntilIdle();
        return;
    }
    auto moveTo = [this](double t) {
        if (auto* manual = dynamic_cast<ManualClock*>(clock_.get())) {
            manual->set(t);
        } else if (t > clock_->now()) {
            clock_->sleep(t - clock_->now());
        }
    };
    const double end = clock_->now() + std::max(seconds, 0.0);
    runUntilIdle();
    for (;;) {
        double due = 0;
        auto fn = takeDueTimer(end, std::numeric_limits<std::uint64_t>::max(), &due);
        if (!fn) {
            break;
        }
        if (due > clock_->now()) {
            moveTo(due);
        }
        if (*fn) {
            (*fn)();
        }
        fn.reset();
        runUntilIdle();
    }
    if (end > clock_->now()) {
        moveTo(end);
    }
    runUntilIdle();
}

bool RunLoop::hasPendingWork() const
{
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) {
        return true;
    }
    double now = clock_->now();
    for (const auto& [id, entry] : timers_) {
        if (entry.due <= now) {
            return true;
        }
    }
    return false;
}

}
