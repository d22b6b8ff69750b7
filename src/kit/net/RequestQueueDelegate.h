#pragma once

#include <memory>

namespace kit {

class FormRequest;
class RequestQueue;

// Hears of a queue's requests one at a time, on the main loop. A class that
// is also a FormRequestDelegate answers requestFailed once for both.
class RequestQueueDelegate {
public:
    virtual ~RequestQueueDelegate() = default;
    virtual void queueRequestFinished(const std::shared_ptr<FormRequest>&) { }
    virtual void requestFailed(const std::shared_ptr<FormRequest>&) { }
    // Once per batch: every request added since the queue started has ended.
    virtual void queueFinished(const std::shared_ptr<RequestQueue>&) { }
};

}
