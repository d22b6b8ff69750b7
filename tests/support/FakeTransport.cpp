/*
 * Implements the scripted fake transport. start() records each request, picks its answer at once,
 * then either posts delivery to the main run loop or, while holding, queues the task id in
 * heldOrder_ until a release call schedules it. deliver() turns the FakeReply into a
 * TransportResult and calls the done handler once, after erasing the pending entry. cancel and
 * cancelAll drop entries, so a later delivery finds nothing to answer. perform() is the
 * synchronous path: it records the request and answers it without the run loop.
 */
#include "support/FakeTransport.h"

#include "kit/net/HttpClient.h"

#include <algorithm>

namespace cqtest {

// Keeps FakeReply's default application/json Content-Type header.
FakeReply FakeReply::json(std::string body, int status)
{
    FakeReply reply;
    reply.body = std::move(body);
    reply.status = status;
    return reply;
}

FakeReply FakeReply::text(std::string body, std::string contentType, int status)
{
    FakeReply reply;
    reply.body = std::move(body);
    reply.status = status;
    // Replaces the whole default header list, so the reply carries only this Content-Type.
    reply.headers = { { "Content-Type", std::move(contentType) } };
    return reply;
}

FakeReply FakeReply::connectionFailure(std::string underlying, bool requestSent)
{
    FakeReply reply;
    reply.kind = Kind::ConnectionFailure;
    reply.underlying = std::move(underlying);
    reply.requestSent = requestSent;
    return reply;
}

FakeReply FakeReply::timeOut(bool requestSent)
{
    FakeReply reply;
    reply.kind = Kind::TimeOut;
    reply.requestSent = requestSent;
    return reply;
}

// Returns a delayed copy and leaves this reply unchanged, so one reply can be scripted with
// different delays.
FakeReply FakeReply::after(double seconds) const
{
    FakeReply copy = *this;
    copy.delay = seconds;
    return copy;
}

std::optional<std::string> FakeRequest::field(const std::string& key) const
{
    // The first match wins: for fields cmd=a then cmd=b, field("cmd") is "a".
    for (const auto& [k, v] : fields) {
        if (k == key) {
            return v;
        }
    }
    return std::nullopt;
}

std::vector<kit::FormField> FakeRequest::formFields() const
{
    std::vector<kit::FormField> out;
    for (const auto& field : fields) {
        // Drops every pair keyed "cqp" or "cqv" and keeps the rest in posted order.
        if (field.first != "cqp" && field.first != "cqv") {
            out.push_back(field);
        }
    }
    return out;
}

std::vector<std::string> FakeRequest::keys() const
{
    std::vector<std::string> out;
    for (const auto& field : fields) {
        out.push_back(field.first);
    }
    return out;
}

std::shared_ptr<FakeTransport> FakeTransport::install()
{
    auto fake = std::make_shared<FakeTransport>();
    kit::HttpClient::shared().setTransport(fake);
    return fake;
}

void FakeTransport::replyToCommand(const std::string& cmd, FakeReply reply)
{
    byCommand_[cmd].push_back(std::move(reply));
}

void FakeTransport::replyToURL(const std::string& url, FakeReply reply)
{
    byURL_[url].push_back(std::move(reply));
}

void FakeTransport::setDefaultReply(std::optional<FakeReply> reply)
{
    default_ = std::move(reply);
}

void FakeTransport::setHolding(bool holding)
{
    holding_ = holding;
}

FakeReply FakeTransport::pick(const kit::TransportRequest& request)
{
    // The responder is asked first. A nullopt from it falls through to the scripted answers.
    if (responder_) {
        if (auto answer = responder_(request)) {
            return *answer;
        }
    }
    // The last reply in a queue is never popped. With [A, B] scripted, requests get A, then B, B,
    // B and so on.
    auto take = [](std::deque<FakeReply>& replies) {
        FakeReply reply = replies.front();
        if (replies.size() > 1) {
            replies.pop_front();
        }
        return reply;
    };
    std::string cmd;
    for (const auto& [k, v] : request.fields) {
        if (k == "cmd") {
            cmd = v;
            break;
        }
    }
    // An empty cmd never matches, so a request without a cmd field goes on to the address lookup.
    if (auto it = byCommand_.find(cmd); !cmd.empty() && it != byCommand_.end() && !it->second.empty()) {
        return take(it->second);
    }
    if (auto it = byURL_.find(request.url); it != byURL_.end() && !it->second.empty()) {
        return take(it->second);
    }
    if (default_) {
        return *default_;
    }
    // requestSent is true, and the message names the cmd and the address that had no script.
    return FakeReply::connectionFailure("FakeTransport has no reply for cmd=\"" + cmd + "\" at " + request.url, true);
}

FakeRequest FakeTransport::record(const kit::TransportRequest& request, bool synchronous)
{
    // task stays 0 here. start() sets it on the entry just pushed, so synchronous requests keep 0.
    FakeRequest seen { request.url, request.fields, request.files, request.timeoutSeconds, request.totalTimeoutSeconds,
        request.userAgent, synchronous };
    requests_.push_back(seen);
    return seen;
}

kit::TransportResult FakeTransport::resultFor(const FakeReply& reply, const std::string& url) const
{
    switch (reply.kind) {
    case FakeReply::Kind::ConnectionFailure:
        return kit::TransportResult::of(kit::HttpError::connectionFailure(reply.underlying, reply.requestSent));
    case FakeReply::Kind::TimeOut:
        return kit::TransportResult::of(kit::HttpError::timedOut(reply.requestSent));
    case FakeReply::Kind::Reply:
        break;
    }
    kit::Bytes body(reply.body.begin(), reply.body.end());
    return kit::TransportResult::of(kit::HttpReply(reply.status, reply.headers, std::move(body), url));
}

kit::Transport::TaskId FakeTransport::start(kit::TransportRequest request, kit::TransportHandlers handlers)
{
    // Ids start at 1 and only grow, so no task id is ever 0.
    const TaskId id = nextId_++;
    record(request, false);
    requests_.back().task = id;
    Pending& pending = pending_[id];
    pending.handlers = std::move(handlers);
    // The answer is chosen now, not at delivery. Scripting done after start() does not change it,
    // and heldReply can show it.
    pending.reply = pick(request);
    pending.url = request.url;
    if (holding_) {
        pending.held = true;
        heldOrder_.push_back(id);
    } else {
        schedule(id);
    }
    return id;
}

void FakeTransport::reportProgress(std::uint64_t sent, std::uint64_t total)
{
    // The handlers are copied out first, so a progress callback that cancels a task does not
    // disturb the loop over pending_.
    std::vector<std::function<void(std::uint64_t, std::uint64_t)>> receivers;
    for (const auto& [id, pending] : pending_) {
        if (pending.handlers.progress) {
            receivers.push_back(pending.handlers.progress);
        }
    }
    for (const auto& progress : receivers) {
        progress(sent, total);
    }
}

void FakeTransport::schedule(TaskId id)
{
    auto it = pending_.find(id);
    if (it == pending_.end()) {
        return;
    }
    // Cleared before delivery is posted, otherwise deliver() would return early for a task that
    // was held.
    it->second.held = false;
    // The weak pointer lets a posted delivery do nothing if the transport is gone by the time the
    // loop runs it.
    std::weak_ptr<FakeTransport> weak = weak_from_this();
    auto fire = [weak, id] {
        if (auto self = weak.lock()) {
            self->deliver(id);
        }
    };
    // Always later, never inside start(): the real transport never answers
    // before start() has returned either.
    if (it->second.reply.delay > 0) {
        it->second.timer = kit::RunLoop::main().after(it->second.reply.delay, fire);
    } else {
        kit::RunLoop::main().post(fire);
    }
}

void FakeTransport::deliver(TaskId id)
{
    auto it = pending_.find(id);
    // Ignores tasks that were cancelled or answered already, and tasks held again before the loop
    // ran.
    if (it == pending_.end() || it->second.held) {
        return;
    }
    // The handler is moved out and the entry erased before the call, so done may start or cancel
    // requests and pendingCount already excludes this task.
    auto done = std::move(it->second.handlers.done);
    auto result = resultFor(it->second.reply, it->second.url);
    pending_.erase(it);
    if (done) {
        done(std::move(result));
    }
}

std::size_t FakeTransport::releaseHeld(std::size_t count)
{
    std::size_t released = 0;
    while (released < count && !heldOrder_.empty()) {
        const TaskId id = heldOrder_.front();
        heldOrder_.pop_front();
        // Ids with no pending entry are skipped and not counted against count.
        if (pending_.count(id)) {
            schedule(id);
            ++released;
        }
    }
    return released;
}

std::size_t FakeTransport::releaseAllHeld()
{
    return releaseHeld(heldOrder_.size());
}

bool FakeTransport::releaseTask(TaskId task)
{
    // Only a task that is still held can be released this way. A running or answered task gives
    // false.
    auto it = std::find(heldOrder_.begin(), heldOrder_.end(), task);
    if (it == heldOrder_.end() || !pending_.count(task)) {
        return false;
    }
    heldOrder_.erase(it);
    schedule(task);
    return true;
}

const FakeReply* FakeTransport::heldReply(TaskId task) const
{
    auto it = pending_.find(task);
    // Null for unknown or already answered tasks. The pointer stays valid only while the task is
    // pending.
    return it == pending_.end() ? nullptr : &it->second.reply;
}

void FakeTransport::cancel(TaskId task)
{
    // Counted only if the task was pending, so cancelling an answered task changes nothing.
    if (pending_.erase(task)) {
        ++cancelled_;
    }
    heldOrder_.erase(std::remove(heldOrder_.begin(), heldOrder_.end(), task), heldOrder_.end());
}

void FakeTransport::cancelAll()
{
    // Members are reset before the taken entries, with their handlers and timers, are destroyed.
    // Every dropped entry is counted as cancelled.
    auto pending = std::move(pending_);
    pending_.clear();
    heldOrder_.clear();
    cancelled_ += pending.size();
    pending.clear();
}

kit::TransportResult FakeTransport::perform(const kit::TransportRequest& request)
{
    // Synchronous: holding and delay do not apply, and the answer comes back directly.
    record(request, true);
    return resultFor(pick(request), request.url);
}

std::vector<FakeRequest> FakeTransport::requestsFor(const std::string& cmd) const
{
    std::vector<FakeRequest> out;
    // command() is empty for requests without a cmd field, so requestsFor("") returns those.
    std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(out),
        [&](const FakeRequest& r) { return r.command() == cmd; });
    return out;
}

}
