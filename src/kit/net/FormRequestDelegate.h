#pragma once

#include <cstdint>
#include <memory>

namespace kit {

class FormRequest;

// Hears how a form request ended, always on the main loop, and never after
// the request was cancelled or its delegate cleared.
class FormRequestDelegate {
public:
    virtual ~FormRequestDelegate() = default;
    virtual void requestFinished(const std::shared_ptr<FormRequest>& request) = 0;
    virtual void requestFailed(const std::shared_ptr<FormRequest>& request) = 0;
};

// Follows the bytes of a request body as they leave (an upload's progress bar).
class UploadProgressDelegate {
public:
    virtual ~UploadProgressDelegate() = default;
    virtual void uploadProgress(const std::shared_ptr<FormRequest>& request, std::uint64_t sent, std::uint64_t total) = 0;
};

}
