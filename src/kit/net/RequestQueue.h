#pragma once

#include "kit/net/RequestQueueDelegate.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace kit {

class FormRequest;

// Runs form requests with at most N at a time. Each request's end is told
// to the queue's delegate (after the request's own delegate); a failure
// cancels nothing; when a batch has drained, queueFinished is called once.
// cancelAllOperations is silent: no call of any kind follows for the
// requests it cancelled.
class RequestQueue : public std::enable_shared_from_this<RequestQueue> {
public:
    static std::shared_ptr<RequestQueue> create(int maxConcurrent = 3);
    explicit RequestQueue(int maxConcurrent = 3);
    ~RequestQueue();
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;

    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const { return maxConcurrent_; }
    void setDelegate(std::weak_ptr<RequestQueueDelegate> delegate) { delegate_ = std::move(delegate); }
    void clearDelegate() { delegate_.reset(); }

    // Queues a request that has not started. Before go() it waits; after
    // go() it starts as soon as a place is free.
    void addOperation(std::shared_ptr<FormRequest> request);
    void go();
    void cancelAllOperations();

    // Requests waiting or running.
    std::size_t requestsCount() const { return waiting_.size() + running_.size(); }
    std::size_t runningCount() const { return running_.size(); }
    bool isStarted() const { return started_; }

private:
    void startMore();
    void requestEnded(const std::shared_ptr<FormRequest>& request);
    void finishBatchIfDrained();

    int maxConcurrent_;
    std::weak_ptr<RequestQueueDelegate> delegate_;
    std::deque<std::shared_ptr<FormRequest>> waiting_;
    std::vector<std::shared_ptr<FormRequest>> running_;
    bool started_ = false;
    bool batchOpen_ = false;
    std::uint64_t generation_ = 0;
};

}
