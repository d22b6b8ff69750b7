/*
 * Requests wait in waiting_ until go(). startMore then moves them into running_ while fewer than
 * maxConcurrent_ are running, and gives each a queueHook_ that reports its end to requestEnded.
 * requestEnded tells the delegate, refills the free places and, once both lists are empty, sends
 * queueFinished once for the open batch. generation_ rises on every cancelAllOperations. The loops
 * compare it across callbacks, so a cancel made inside a start or a delegate call stops further
 * work.
 */
#include "kit/net/RequestQueue.h"

#include "kit/base/Log.h"
#include "kit/net/FormRequest.h"

#include <algorithm>

namespace kit {

std::shared_ptr<RequestQueue> RequestQueue::create(int maxConcurrent)
{
    return std::make_shared<RequestQueue>(maxConcurrent);
}

// A count below 1 is raised to 1, so create(0) runs requests one at a time.
RequestQueue::RequestQueue(int maxConcurrent)
    : maxConcurrent_(std::max(maxConcurrent, 1))
{
}

RequestQueue::~RequestQueue()
{
    delegate_.reset();
    cancelAllOperations();
}

void RequestQueue::setMaxConcurrentOperationCount(int count)
{
    maxConcurrent_ = std::max(count, 1);
    // Raising the limit starts waiting requests at once. Lowering it stops none of the running
    // ones.
    if (started_) {
        startMore();
    }
}

void RequestQueue::addOperation(std::shared_ptr<FormRequest> request)
{
    if (!request || request->state() != FormRequest::State::Ready) {
        Log::warning("Only a request that has not started can join a queue.");
        return;
    }
    waiting_.push_back(std::move(request));
    if (started_) {
        batchOpen_ = true;
        startMore();
    }
}

void RequestQueue::go()
{
    started_ = true;
    if (!waiting_.empty()) {
        batchOpen_ = true;
    }
    startMore();
}

void RequestQueue::startMore()
{
    const std::uint64_t generation = generation_;
    while (generation == generation_ && static_cast<int>(running_.size()) < maxConcurrent_ && !waiting_.empty()) {
        auto request = waiting_.front();
        waiting_.pop_front();
        running_.push_back(request);
        std::weak_ptr<RequestQueue> weak = weak_from_this();
        // The hook holds only a weak pointer because the queue owns its requests. A request that
        // outlives the queue reaches nothing.
        request->queueHook_ = [weak](const std::shared_ptr<FormRequest>& ended) {
            if (auto self = weak.lock()) {
                self->requestEnded(ended);
            }
        };
        request->startAsynchronous();
    }
}

void RequestQueue::requestEnded(const std::shared_ptr<FormRequest>& request)
{
    auto it = std::find(running_.begin(), running_.end(), request);
    // A request that ended while still waiting is only removed from waiting_. Its removal may
    // still drain the batch.
    if (it == running_.end()) {
        waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), request), waiting_.end());
        finishBatchIfDrained();
        return;
    }
    // Held until the delegate is done with it.
    auto keep = *it;
    running_.erase(it);
    const std::uint64_t generation = generation_;
    if (auto delegate = delegate_.lock()) {
        if (request->state() == FormRequest::State::Finished) {
            delegate->queueRequestFinished(request);
        } else if (request->state() == FormRequest::State::Failed) {
            delegate->requestFailed(request);
        }
    }
    if (generation != generation_) {
        // The delegate cancelled everything: it hears nothing more of them.
        return;
    }
    // Free places are refilled before the drain test, so the batch counts as drained only when
    // nothing is left to start.
    startMore();
    finishBatchIfDrained();
}

void RequestQueue::finishBatchIfDrained()
{
    if (!batchOpen_ || !waiting_.empty() || !running_.empty()) {
        return;
    }
    // Cleared so queueFinished fires once per batch. A request added after go() opens the next
    // batch.
    batchOpen_ = false;
    if (auto delegate = delegate_.lock()) {
        delegate->queueFinished(weak_from_this().lock());
    }
}

void RequestQueue::cancelAllOperations()
{
    ++generation_;
    batchOpen_ = false;
    // The lists are moved out and the hooks cleared before cancel(), so nothing a cancel triggers
    // can reach requestEnded or see these requests. clear() makes the moved-from containers surely
    // empty.
    auto waiting = std::move(waiting_);
    auto running = std::move(running_);
    waiting_.clear();
    running_.clear();
    for (auto& request : running) {
        request->queueHook_ = nullptr;
        request->cancel();
    }
    for (auto& request : waiting) {
        request->queueHook_ = nullptr;
        request->cancel();
    }
}

}
