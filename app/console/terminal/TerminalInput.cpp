/*
 * Bytes from the terminal go through the reader, and its keys are queued with a flag per key
 * saying whether that key starts a burst; share() hands them on at most kShare at a time. collect
 * must run before each wait. Its first call after keys sets readyAt_, which add clears, so the
 * time the program spent on those keys is not taken for a pause of the terminal's.
 */
#include "console/terminal/TerminalInput.h"

#include <algorithm>
#include <cerrno>

#include <termios.h>
#include <unistd.h>

namespace console {

namespace {

// Bytes read from the terminal in one pass, at most.
constexpr std::size_t kReadPerPass = 64 * 1024;

bool isBreak(const Key& key)
{
    return key.code == Key::Code::Enter || key.code == Key::Code::Tab;
}

}

TerminalInput::TerminalInput(int terminal)
    : terminal_(terminal)
{
}

void TerminalInput::dropTypedAhead(int terminal)
{
    if (::isatty(terminal))
        ::tcflush(terminal, TCIFLUSH);
}

bool TerminalInput::holdsLast(double now) const
{
    // Example: a 20-key burst ending in Enter, quiet since 10.00, is held at 10.03 and let go at
    // 10.05. The 1e-6 keeps a wake at exactly that deadline from missing it by rounding. A lone
    // queued key that starts a burst is never held.
    return queued() > 0 && isBreak(queue_.back()) && burstSize_ >= kPasteKeys && now + 1e-6 < quietSince() + kPasteJoin
        && !(queued() == 1 && starts_.back());
}

double TerminalInput::quietSince() const
{
    return readyAt_ ? std::max(*readyAt_, lastKeysAt_) : lastKeysAt_;
}

void TerminalInput::collect(std::vector<pollfd>& fds, double& timeoutSeconds, double now)
{
    if (!readyAt_)
        readyAt_ = now;
    // The terminal is not polled when it hung up or when the queue is full, so the terminal keeps
    // the rest.
    if (terminal_ >= 0 && !hungUp_ && queued() < kMaxQueued)
        fds.push_back(pollfd { terminal_, POLLIN, 0 });
    // The timeout is zero when anything besides a held key can be handed on; otherwise the wait
    // ends when the hold does.
    if (queued() > (holdsLast(now) ? 1u : 0u))
        timeoutSeconds = 0;
    else if (holdsLast(now))
        timeoutSeconds = std::min(timeoutSeconds, std::max(0.0, quietSince() + kPasteJoin - now));
    if (const auto due = reader_.deadline())
        timeoutSeconds = std::min(timeoutSeconds, std::max(0.0, *due - now));
}

void TerminalInput::add(std::vector<Key> keys, double now, bool joins)
{
    if (keys.empty())
        return;
    // Keys read right behind a paste are more of it; others start a burst.
    joins = joins || (burstSize_ >= kPasteKeys && now - quietSince() < kPasteJoin);
    readyAt_.reset();
    if (!joins)
        burstSize_ = 0;
    // The handed-on front is erased only once it is at least half the queue, so erasing costs
    // about once per key.
    if (head_ > 0 && head_ >= queue_.size() / 2) {
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(head_));
        starts_.erase(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        queue_.push_back(keys[i]);
        starts_.push_back(i == 0 && !joins);
    }
    burstSize_ += keys.size();
    lastKeysAt_ = now;
}

TerminalInput::Share TerminalInput::share(double now)
{
    Share out;
    if (queued() == 0)
        return out;
    std::size_t end = head_ + 1;
    // A share stops before the next burst's start, so one share never spans two bursts.
    while (end < queue_.size() && end - head_ < kShare && !starts_[end])
        ++end;
    // With only the held key left, end meets head_ and nothing is handed on.
    if (end == queue_.size() && holdsLast(now))
        --end;
    if (end == head_)
        return out;
    out.startsBurst = starts_[head_];
    out.keys.assign(queue_.begin() + static_cast<std::ptrdiff_t>(head_), queue_.begin() + static_cast<std::ptrdiff_t>(end));
    head_ = end;
    out.goesOn = queued() > 0 && !starts_[head_];
    if (head_ == queue_.size()) {
        queue_.clear();
        starts_.clear();
        head_ = 0;
    }
    return out;
}

TerminalInput::Pass TerminalInput::take(std::string_view bytes, double now)
{
    Pass pass;
    // Empty bytes stand for time passing: what the reader holds is given back or dropped.
    auto read = bytes.empty() ? reader_.expire(now) : reader_.read(bytes, now);
    add(std::move(read.keys), now, false);
    pass.answers = std::move(read.answers);
    pass.share = share(now);
    return pass;
}

TerminalInput::Pass TerminalInput::pump(double now)
{
    Pass pass;
    std::size_t readNow = 0;
    bool keysRead = false;
    while (terminal_ >= 0 && !hungUp_ && readNow < kReadPerPass && queued() < kMaxQueued) {
        pollfd fd { terminal_, POLLIN, 0 };
        if (::poll(&fd, 1, 0) <= 0)
            break;
        if (!(fd.revents & POLLIN)) {
            hungUp_ = (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            break;
        if (n <= 0) {
            // End of input, or the terminal's other end went away (EIO).
            hungUp_ = true;
            break;
        }
        auto read = reader_.read(std::string_view(buffer, static_cast<std::size_t>(n)), now);
        const bool keys = !read.keys.empty();
        // Reads after the first one with keys in the same pass join the keys before them.
        add(std::move(read.keys), now, keysRead);
        keysRead = keysRead || keys;
        readNow += static_cast<std::size_t>(n);
        for (auto& answer : read.answers)
            pass.answers.push_back(std::move(answer));
    }
    // Held bytes are given over to time only in a pass that read nothing.
    if (readNow == 0) {
        auto late = reader_.expire(now);
        add(std::move(late.keys), now, false);
    }
    pass.share = share(now);
    pass.hungUp = hungUp_;
    return pass;
}

}
