#include "kit/base/RunLoop.h"

#include "kit/base/SharedInstances.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>
#include <system_error>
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

// ---- Inbox ----------------------------------------------------------------------

LoopInbox::LoopInbox()
    : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (wakeFd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "the run loop cannot make its wake-up descriptor");
    }
}

LoopInbox::~LoopInbox()
{
    ::close(wakeFd_);
}

void LoopInbox::post(std::function<void()> task)
{
    if (!task) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake();
}

void LoopInbox::wake()
{
    std::uint64_t one = 1;
    // A full counter already means a pending wake-up.
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

LoopInbox::Promise LoopInbox::promise(const std::shared_ptr<LoopInbox>& inbox)
{
    return Promise(inbox);
}

LoopInbox::Promise::Promise(std::shared_ptr<LoopInbox> inbox)
    : inbox_(std::move(inbox))
{
    if (inbox_) {
        ++inbox_->outstanding_;
    }
}

LoopInbox::Promise::Promise(Promise&& other) noexcept
    : inbox_(std::move(other.inbox_))
{
}

LoopInbox::Promise& LoopInbox::Promise::operator=(Promise&& other) noexcept
{
    if (this != &other) {
        release();
        inbox_ = std::move(other.inbox_);
    }
    return *this;
}

LoopInbox::Promise::~Promise()
{
    release();
}

void LoopInbox::Promise::post(std::function<void()> task)
{
    if (inbox_) {
        // Queued before the count drops, so the loop never sees neither.
        inbox_->post(std::move(task));
        release();
    }
}

void LoopInbox::Promise::release()
{
    if (auto inbox = std::move(inbox_)) {
        --inbox->outstanding_;
        inbox->wake();
    }
}

std::vector<std::function<void()>> LoopInbox::take()
{
    std::vector<std::function<void()>> batch;
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
    return batch;
}

bool LoopInbox::empty()
{
    std::lock_guard lock(mutex_);
    return tasks_.empty();
}

// ---- Timer handle -------------------------------------------------------------

std::map<std::uint64_t, Timer::Table::Entry>::node_type Timer::Table::remove(std::uint64_t id)
{
    auto node = byId.extract(id);
    if (node) {
        byDue.erase({ node.mapped().due, id });
    }
    return node;
}

Timer::Timer(Timer&& other) noexcept
    : table_(std::move(other.table_))
    , id_(other.id_)
{
    other.id_ = 0;
}

Timer& Timer::operator=(Timer&& other) noexcept
{
    if (this != &other) {
        cancel();
        table_ = std::move(other.table_);
        id_ = other.id_;
        other.id_ = 0;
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
        if (auto table = table_.lock()) {
            // The node (and perhaps the last hold on what the timer
            // captured) goes only after the table is consistent again.
            auto node = table->remove(id_);
        }
        id_ = 0;
    }
}

bool Timer::active() const
{
    auto table = id_ != 0 ? table_.lock() : nullptr;
    return table && table->byId.count(id_) != 0;
}

// ---- The main loop --------------------------------------------------------------

namespace {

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
    , inbox_(std::make_shared<LoopInbox>())
    , timers_(std::make_shared<Timer::Table>())
{
}

RunLoop::~RunLoop()
{
    // Handles must no longer reach this loop; what the tasks and timers
    // capture may hold handles too, so it is destroyed after they let go.
    auto timers = std::move(timers_);
    auto posted = inbox_->take();
    posted.clear();
    timers.reset();
}

RunLoop& RunLoop::main()
{
    auto& slot = mainSlot();
    if (!slot) {
        slot = std::make_unique<RunLoop>();
    }
    return *slot;
}

void RunLoop::resetMain()
{
    auto old = std::move(mainSlot());
    mainSlot() = std::make_unique<RunLoop>();
    // Destroyed after the new loop is in place: leftover tasks may ask for it.
    old.reset();
}

void RunLoop::setClock(std::shared_ptr<Clock> clock)
{
    if (clock) {
        clock_ = std::move(clock);
    }
}

Timer RunLoop::schedule(double due, double interval, std::function<void()> fn)
{
    const std::uint64_t id = timers_->nextId++;
    timers_->byId.emplace(id, Timer::Table::Entry { due, interval, std::make_shared<std::function<void()>>(std::move(fn)) });
    timers_->byDue.emplace(due, id);
    return Timer(timers_, id);
}

Timer RunLoop::after(double seconds, std::function<void()> fn)
{
    const double delay = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    return schedule(clock_->now() + delay, 0.0, std::move(fn));
}

Timer RunLoop::every(double seconds, std::function<void()> fn)
{
    const double interval = std::isfinite(seconds) ? std::max(seconds, kMinInterval) : kMinInterval;
    return schedule(clock_->now() + interval, interval, std::move(fn));
}

void RunLoop::addSource(PollSource* source)
{
    if (source && std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
        sources_.push_back(source);
    }
}

void RunLoop::removeSource(PollSource* source)
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

bool RunLoop::runPosted()
{
    // Tasks posted while this batch runs wait for the next round, so a task
    // that posts itself again cannot starve timers and sockets.
    auto batch = inbox_->take();
    for (auto& task : batch) {
        task();
        task = nullptr;
    }
    return !batch.empty();
}

std::shared_ptr<std::function<void()>> RunLoop::takeDueTimer(double limit, std::uint64_t maxId, double* due)
{
    auto& table = *timers_;
    // Earliest due first; among equal times the one created first.
    auto it = table.byDue.begin();
    while (it != table.byDue.end() && it->first <= limit && it->second >= maxId) {
        ++it;
    }
    if (it == table.byDue.end() || it->first > limit) {
        return nullptr;
    }
    const std::uint64_t id = it->second;
    if (due) {
        *due = it->first;
    }
    auto& entry = table.byId.at(id);
    if (entry.interval > 0) {
        double next = entry.due + entry.interval;
        const double now = clock_->now();
        if (next <= now) {
            // Missed beats are skipped rather than fired in a burst.
            next = now + entry.interval;
        }
        table.byDue.erase(it);
        entry.due = next;
        table.byDue.emplace(next, id);
        return entry.fn;
    }
    auto node = table.remove(id);
    return std::move(node.mapped().fn);
}

bool RunLoop::fireDueTimers()
{
    // Timers made by the ones firing now wait for the next round.
    const std::uint64_t maxId = timers_->nextId;
    bool ran = false;
    const double now = clock_->now();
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
    const std::vector<PollSource*> sources = sources_;
    std::vector<pollfd> fds;
    fds.push_back(pollfd { inbox_->wakeFd_, POLLIN, 0 });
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
        [[maybe_unused]] auto r = ::read(inbox_->wakeFd_, &count, sizeof count);
    }
    bool ran = false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // A source removed by an earlier one's dispatch is not called.
        if (std::find(sources_.begin(), sources_.end(), sources[i]) == sources_.end()) {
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
    if (!inbox_->empty()) {
        timeout = 0.0;
    } else if (!clock_->isManual() && !timers_->byDue.empty()) {
        // A manual clock never waits for a timer: its time moves only
        // through advance().
        timeout = std::min(timeout, std::max(timers_->byDue.begin()->first - clock_->now(), 0.0));
    }
    ran = pollOnce(timeout) || ran;
    ran = runPosted() || ran;
    ran = fireDueTimers() || ran;
    return ran;
}

void RunLoop::runUntilIdle()
{
    for (;;) {
        while (runOnce(0.0)) {
        }
        if (inbox_->outstanding() == 0) {
            return;
        }
        // A promised result: the worker's post wakes the poll.
        runOnce(3600.0);
    }
}

void RunLoop::run()
{
    while (!quit_.exchange(false)) {
        runOnce(3600.0);
    }
}

void RunLoop::quit()
{
    quit_ = true;
    inbox_->wake();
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
    if (!inbox_->empty() || inbox_->outstanding() > 0) {
        return true;
    }
    return !timers_->byDue.empty() && timers_->byDue.begin()->first <= clock_->now();
}

namespace {
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Loop, [] { RunLoop::resetMain(); });
}

}
