/*
 * A test double that implements the form-request, upload-progress and request-queue delegate
 * interfaces at once. For each call it appends a text event and keeps the finished and failed
 * requests and the progress pairs. Events name each request by its cmd post value, so tests can
 * compare whole call sequences.
 */
#pragma once

#include "kit/net/FormRequest.h"
#include "kit/net/FormRequestDelegate.h"
#include "kit/net/RequestQueue.h"
#include "kit/net/RequestQueueDelegate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Writes down every call it receives, in order.
class RecordingDelegate : public kit::FormRequestDelegate,
                          public kit::UploadProgressDelegate,
                          public kit::RequestQueueDelegate {
public:
    void requestFinished(const std::shared_ptr<kit::FormRequest>& request) override
    {
        // A request without a cmd value is recorded as "finished " with nothing after it.
        events.push_back("finished " + request->postValue("cmd").value_or(""));
        finished.push_back(request);
    }
    // Answers both a request's delegate and a queue's.
    void requestFailed(const std::shared_ptr<kit::FormRequest>& request) override
    {
        events.push_back("failed " + request->postValue("cmd").value_or(""));
        failed.push_back(request);
    }
    void uploadProgress(const std::shared_ptr<kit::FormRequest>&, std::uint64_t sent, std::uint64_t total) override
    {
        progress.emplace_back(sent, total);
    }
    void queueRequestFinished(const std::shared_ptr<kit::FormRequest>& request) override
    {
        events.push_back("queue finished " + request->postValue("cmd").value_or(""));
    }
    void queueFinished(const std::shared_ptr<kit::RequestQueue>&) override { events.push_back("queue done"); }

    // Becomes true once any finished or failed call has arrived, which makes it usable as a
    // runUntil condition.
    bool ended() const { return !finished.empty() || !failed.empty(); }

    std::vector<std::string> events;
    std::vector<std::shared_ptr<kit::FormRequest>> finished;
    std::vector<std::shared_ptr<kit::FormRequest>> failed;
    // Each pair is bytes sent and bytes in total, in arrival order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
};
