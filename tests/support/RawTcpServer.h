#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cqtest {

// A TCP listener on 127.0.0.1 for what an HTTP server library will not act
// out: a peer that accepts and never answers (with an https address the TLS
// handshake stalls before any request byte is sent), one that reads the
// whole request and then hangs up without a word, one that keeps the
// exact bytes of each request and answers 200 with an empty body, and one
// that reads the request and then trickles its answer, a byte every tenth
// of a second, so that the transfer never goes idle and never ends. The
// last answers its first request and keeps that connection open, then
// hangs up on every later request once it has read it, as a server does
// that closes an idle keep-alive connection just as a request arrives.
class RawTcpServer {
public:
    enum class Mode { Stall, CloseAfterRequest, Capture, Trickle, AnswerFirstThenDrop };

    explicit RawTcpServer(Mode mode);
    ~RawTcpServer();
    RawTcpServer(const RawTcpServer&) = delete;
    RawTcpServer& operator=(const RawTcpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& scheme = "http", const std::string& path = "/") const;
    // Connections accepted so far; each one wakes the main loop.
    int connections() const { return connections_.load(); }
    // Complete requests read (CloseAfterRequest, Capture).
    int requestsRead() const { return requests_.load(); }
    // The bytes of each request read, head and body (Capture, AnswerFirstThenDrop).
    std::vector<std::string> captured() const;
    void stop();

private:
    void run();
    void serve(int fd);
    void trickle(int fd);

    Mode mode_;
    int listener_ = -1;
    int wake_ = -1;
    int port_ = 0;
    std::atomic<int> connections_ { 0 };
    std::atomic<int> requests_ { 0 };
    mutable std::mutex mutex_;
    std::vector<std::string> captured_;
    std::vector<int> open_;
    bool answeredFirst_ = false;
    // One per connection where connections stay open side by side.
    std::vector<std::thread> workers_;
    std::thread thread_;
};

}
