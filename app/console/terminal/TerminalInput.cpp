#include "console/terminal/TerminalInput.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace console {

namespace {

// Bytes read from the terminal in one pass, at most.
constexpr std::size_t kReadPerPass = 64 * 1024;
// The longest escape sequence a key sends (a mouse report, F-keys with
// modifiers) is shorter than this.
constexpr std::size_t kLongestKey = 16;

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}

TerminalInput::TerminalInput(int terminal)
    : terminal_(terminal)
{
}

TerminalInput::~TerminalInput()
{
    if (keys_)
        std::fclose(keys_);
    if (pipeIn_ >= 0)
        ::close(pipeIn_);
}

void TerminalInput::dropTypedAhead(int terminal)
{
    if (::isatty(terminal))
        ::tcflush(terminal, TCIFLUSH);
}

bool TerminalInput::open()
{
    if (keys_)
        return true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // Curses reads its end as it would a terminal; this end never blocks:
    // what does not fit stays queued.
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    keys_ = ::fdopen(ends[0], "r");
    if (!keys_) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    pipeIn_ = ends[1];
    return true;
}

void TerminalInput::collect(std::vector<pollfd>& fds, double& timeoutSeconds, double now) const
{
    if (!hungUp_ && queued() < kMaxQueued)
        fds.push_back(pollfd { terminal_, POLLIN, 0 });
    if (queued() > 0)
        timeoutSeconds = 0;
    if (const auto due = reader_.deadline())
        timeoutSeconds = std::min(timeoutSeconds, std::max(0.0, *due - now));
}

TerminalInput::Pass TerminalInput::pump(double now)
{
    Pass pass;
    std::size_t readNow = 0;
    while (!hungUp_ && readNow < kReadPerPass && queued() < kMaxQueued) {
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
        readNow += static_cast<std::size_t>(n);
        auto read = reader_.read(std::string_view(buffer, static_cast<std::size_t>(n)), now);
        take(std::move(read.keys));
        for (auto& answer : read.answers)
            pass.answers.push_back(std::move(answer));
    }
    take(reader_.expire(now));
    feed();
    pass.hungUp = hungUp_;
    return pass;
}

void TerminalInput::take(std::string keys)
{
    if (keys.empty())
        return;
    if (head_ > 0 && head_ >= queue_.size() / 2) {
        queue_.erase(0, head_);
        head_ = 0;
    }
    queue_ += keys;
}

std::size_t TerminalInput::shareEnd(std::string_view keys, std::size_t limit)
{
    if (keys.size() <= limit)
        return keys.size();
    for (std::size_t end = limit; end > limit / 2; --end) {
        if (isContinuation(keys[end]) || keys[end - 1] == '\r' || keys[end - 1] == '\n')
            continue;
        // Just before an escape sequence, or well after the last one.
        if (keys[end] == '\x1b')
            return end;
        const std::size_t from = end > kLongestKey ? end - kLongestKey : 0;
        if (keys.substr(from, end - from).find('\x1b') == std::string_view::npos)
            return end;
    }
    return limit;
}

void TerminalInput::feed()
{
    if (pipeIn_ < 0 || queued() == 0)
        return;
    const std::string_view waiting = std::string_view(queue_).substr(head_);
    const std::size_t end = shareEnd(waiting, kShare);
    const ssize_t n = ::write(pipeIn_, waiting.data(), end);
    if (n > 0)
        head_ += static_cast<std::size_t>(n);
    if (head_ == queue_.size()) {
        queue_.clear();
        head_ = 0;
    }
}

}
