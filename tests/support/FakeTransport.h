#pragma once

#include "kit/base/RunLoop.h"
#include "kit/net/Transport.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cqtest {

// One scripted answer of the fake transport.
struct FakeReply {
    enum class Kind { Reply, ConnectionFailure, TimeOut };

    Kind kind = Kind::Reply;
    int status = 200;
    std::string body;
    kit::HttpHeaders headers { { "Content-Type", "application/json" } };
    // Seconds on the main loop's clock before the answer arrives (a manual
    // clock moves only through RunLoop::advance()).
    double delay = 0;
    // For failures: whether the request counts as having reached the server.
    bool requestSent = false;
    std::string underlying = "Could not connect to the server.";

    static FakeReply json(std::string body, int status = 200);
    static FakeReply text(std::string body, std::string contentType = "text/plain; charset=utf-8", int status = 200);
    static FakeReply connectionFailure(std::string underlying = "Could not connect to the server.", bool requestSent = false);
    static FakeReply timeOut(bool requestSent = false);
    FakeReply after(double seconds) const;
};

// What the fake saw of one request, fields in the order they were posted.
struct FakeRequest {
    std::string url;
    std::vector<kit::FormField> fields;
    std::vector<kit::FormFile> files;
    double timeoutSeconds = 0;
    double totalTimeoutSeconds = 0;
    std::string userAgent;
    bool synchronous = false;
    // The transport's task of an asynchronous request.
    std::uint64_t task = 0;

    // The first value posted under `key`.
    std::optional<std::string> field(const std::string& key) const;
    std::string command() const { return field("cmd").value_or(""); }
    std::vector<std::string> keys() const;
    // The posted pairs without "cqp" and "cqv", which every request of the
    // system's request class carries.
    std::vector<kit::FormField> formFields() const;
};

// A transport that answers from a script instead of the network, for screen
// tests. Answers are chosen by the posted "cmd" first, then by the address,
// then the default. Several answers for one key are used in turn, and the
// last one keeps answering. Without any answer the request fails as a
// connection failure that reached the server, naming what was unscripted.
class FakeTransport : public kit::Transport, public std::enable_shared_from_this<FakeTransport> {
public:
    // A fake set as the process-wide transport of kit::HttpClient.
    static std::shared_ptr<FakeTransport> install();

    void replyToCommand(const std::string& cmd, FakeReply reply);
    // Forgets the answers scripted for the command, used or not, so that the
    // next ones stand alone.
    void clearRepliesToCommand(const std::string& cmd) { byCommand_.erase(cmd); }
    void replyToURL(const std::string& url, FakeReply reply);
    void setDefaultReply(std::optional<FakeReply> reply);
    // Asked first for every request: an answer of its own (a server the test
    // runs), or nothing for the scripted ones.
    using Responder = std::function<std::optional<FakeReply>(const kit::TransportRequest& request)>;
    void setResponder(Responder responder) { responder_ = std::move(responder); }

    // Holds every answer until released, so that a test sees what is running.
    void setHolding(bool holding);
    // Releases the oldest held answers; answers how many were released.
    std::size_t releaseHeld(std::size_t count = 1);
    std::size_t releaseAllHeld();
    // The tasks whose answers are held, oldest first; releases one of them.
    std::vector<TaskId> heldTasks() const { return { heldOrder_.begin(), heldOrder_.end() }; }
    bool releaseTask(TaskId task);
    // The answer a held task will get.
    const FakeReply* heldReply(TaskId task) const;

    // Tells every pending attempt that `sent` of `total` body bytes left.
    void reportProgress(std::uint64_t sent, std::uint64_t total);

    const std::vector<FakeRequest>& requests() const { return requests_; }
    std::vector<FakeRequest> requestsFor(const std::string& cmd) const;
    const FakeRequest* lastRequest() const { return requests_.empty() ? nullptr : &requests_.back(); }
    void clearRequests() { requests_.clear(); }
    // Started and neither answered nor cancelled.
    std::size_t pendingCount() const { return pending_.size(); }
    std::size_t cancelledCount() const { return cancelled_; }

    TaskId start(kit::TransportRequest request, kit::TransportHandlers handlers) override;
    void cancel(TaskId task) override;
    void cancelAll() override;
    kit::TransportResult perform(const kit::TransportRequest& request) override;

private:
    struct Pending {
        kit::TransportHandlers handlers;
        FakeReply reply;
        std::string url;
        kit::Timer timer;
        bool held = false;
    };

    FakeReply pick(const kit::TransportRequest& request);
    FakeRequest record(const kit::TransportRequest& request, bool synchronous);
    kit::TransportResult resultFor(const FakeReply& reply, const std::string& url) const;
    void schedule(TaskId id);
    void deliver(TaskId id);

    std::map<std::string, std::deque<FakeReply>> byCommand_;
    std::map<std::string, std::deque<FakeReply>> byURL_;
    std::optional<FakeReply> default_;
    Responder responder_;
    std::vector<FakeRequest> requests_;
    std::map<TaskId, Pending> pending_;
    std::deque<TaskId> heldOrder_;
    bool holding_ = false;
    std::size_t cancelled_ = 0;
    TaskId nextId_ = 1;
};

}
