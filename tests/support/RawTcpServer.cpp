/*
 * Plays scripted misbehaving TCP peers on a loopback port so that client timeouts and failures can
 * be tested. The constructor binds, listens and starts run() at once. run() accepts each
 * connection and, depending on the mode, parks it open, serves it inline, or hands it to a worker
 * thread of its own; after each accept it posts an empty task to the main loop. An eventfd watched
 * by every poll is the single stop signal. stop() writes to it, then joins the accept thread and
 * the workers, and only then closes the parked sockets, the listener and the eventfd.
 */
#include "support/RawTcpServer.h"

#include "kit/base/RunLoop.h"

#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cqtest {

RawTcpServer::RawTcpServer(Mode mode)
    : mode_(mode)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back just below.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The stop signal is non-blocking, and each poll below watches it next to its socket.
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

RawTcpServer::~RawTcpServer()
{
    stop();
}

std::string RawTcpServer::url(const std::string& scheme, const std::string& path) const
{
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
}

void RawTcpServer::stop()
{
    if (thread_.joinable()) {
        // The eventfd counter is never read back. Once written, it stays readable, so every later
        // poll in run(), serve() and trickle() returns at once and each loop ends.
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    // Workers are joined only after the accept thread has ended, so no new worker can be added
    // while they are joined.
    for (auto& worker : workers_) {
        worker.join();
    }
    workers_.clear();
    std::lock_guard lock(mutex_);
    for (int fd : open_) {
        ::close(fd);
    }
    open_.clear();
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
    }
    if (wake_ >= 0) {
        ::close(wake_);
        wake_ = -1;
    }
}

void RawTcpServer::run()
{
    for (;;) {
        pollfd fds[2] = { { listener_, POLLIN, 0 }, { wake_, POLLIN, 0 } };
        // A failed poll, such as one cut short by a signal, is simply tried again.
        if (::poll(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[1].revents) {
            return;
        }
        if (!(fds[0].revents & POLLIN)) {
            continue;
        }
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        ++connections_;
        // In Stall mode the socket is kept, under the lock, until stop() closes it. In
        // AnswerFirstThenDrop each connection gets a worker, so a kept-open connection does not
        // block new accepts. The other modes serve inline, one connection at a time.
        if (mode_ == Mode::Stall) {
            std::lock_guard lock(mutex_);
            open_.push_back(fd);
        } else if (mode_ == Mode::AnswerFirstThenDrop) {
            workers_.emplace_back([this, fd] { serve(fd); });
        } else {
            serve(fd);
        }
        kit::RunLoop::main().post([] { });
    }
}

// Reads the head and as much body as Content-Length names, then closes.
void RawTcpServer::serve(int fd)
{
    std::string data;
    char buffer[4096];
    // needed stays npos until the blank line that ends the head arrives. It then holds the head
    // length plus the body length.
    std::size_t needed = std::string::npos;
    for (;;) {
        pollfd p { fd, POLLIN, 0 };
        pollfd w { wake_, POLLIN, 0 };
        pollfd both[2] = { p, w };
        // Five seconds with no data, a poll error, or the stop signal ends the connection.
        if (::poll(both, 2, 5000) <= 0 || both[1].revents) {
            break;
        }
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
        auto end = data.find("\r\n\r\n");
        if (end != std::string::npos && needed == std::string::npos) {
            std::size_t length = 0;
            auto pos = data.find("Content-Length:");
            if (pos == std::string::npos) {
                pos = data.find("content-length:");
            }
            if (pos != std::string::npos && pos < end) {
                // 15 is the length of "Content-Length:". Only that spelling and the all-lowercase
                // one are looked for, and a match past the head is ignored. For example, a head
                // ending at index 96 with length 20 gives needed = 96 + 4 + 20 = 120.
                length = std::strtoul(data.c_str() + pos + 15, nullptr, 10);
            }
            needed = end + 4 + length;
        }
        if (needed != std::string::npos && data.size() >= needed) {
            // Every complete request is counted and captured. Only the first one across all
            // connections is answered; its bytes are then erased so the loop can read the next
            // request on the same connection. Any later request closes its connection unanswered.
            if (mode_ == Mode::AnswerFirstThenDrop) {
                ++requests_;
                std::lock_guard lock(mutex_);
                captured_.push_back(data.substr(0, needed));
                if (answeredFirst_) {
                    break;
                }
                answeredFirst_ = true;
                // The 16-byte JSON body matches its Content-Length; sizeof minus one leaves out
                // the terminating NUL.
                static constexpr char kKeptOpen[] = "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n{\"success\":true}";
                [[maybe_unused]] auto n = ::write(fd, kKeptOpen, sizeof kKeptOpen - 1);
                data.erase(0, needed);
                needed = std::string::npos;
                continue;
            }
            if (mode_ == Mode::Capture) {
                {
                    std::lock_guard lock(mutex_);
                    // The whole buffer is stored, including any bytes that arrived past needed.
                    captured_.push_back(data);
                }
                static constexpr char kReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                [[maybe_unused]] auto n = ::write(fd, kReply, sizeof kReply - 1);
            }
            ++requests_;
            if (mode_ == Mode::Trickle) {
                trickle(fd);
            }
            break;
        }
    }
    ::close(fd);
}

void RawTcpServer::trickle(int fd)
{
    // Announces a body of a million bytes, then sends one byte every 100 ms until the stop signal
    // or a failed send. MSG_NOSIGNAL makes a closed peer return an error instead of raising
    // SIGPIPE.
    static constexpr char kHead[] = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n";
    if (::write(fd, kHead, sizeof kHead - 1) < 0) {
        return;
    }
    for (;;) {
        pollfd w { wake_, POLLIN, 0 };
        if (::poll(&w, 1, 100) != 0) {
            return;
        }
        if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1) {
            return;
        }
    }
}

std::vector<std::string> RawTcpServer::captured() const
{
    std::lock_guard lock(mutex_);
    return captured_;
}

}
