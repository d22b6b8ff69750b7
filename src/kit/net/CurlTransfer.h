#pragma once

#include "kit/net/CredentialStore.h"
#include "kit/net/CurlHandles.h"
#include "kit/net/Transport.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kit {

class CurlShare;

// One exchange of a form POST on one curl easy handle: its options, its
// buffers and what the callbacks learnt about it.
class CurlTransfer {
public:
    // Replies above this size are refused rather than held in memory.
    static constexpr std::size_t kMaxReplyBytes = 64u * 1024u * 1024u;

    CurlTransfer(TransportRequest request, const CurlShare& share, std::function<double()> now);
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Encodes the body and sets every option; an error when the request
    // cannot be made (a file that cannot be read, a bad address).
    std::optional<HttpError> prepare();
    // Before sending again: answers challenges of `space` with `credential`
    // and forgets the previous response.
    void useCredential(const CredentialStore::Entry& entry);
    void resetResponse();

    CURL* handle() const { return easy_.get(); }
    const TransportRequest& request() const { return request_; }
    TransportResult result(CURLcode code) const;

    bool requestSent() const { return sent_; }
    double lastActivity() const { return lastActivity_; }
    void touch() { lastActivity_ = now_(); }
    const std::optional<CredentialStore::Entry>& credentialInUse() const { return credential_; }

    // The transfer that owns an easy handle (its CURLOPT_PRIVATE), or null.
    static CurlTransfer* of(CURL* easy);
    // The transport's id for the exchange, so a finished handle finds its task.
    std::uint64_t taskId = 0;

    // Called from inside libcurl's callbacks: it must not touch the multi handle.
    std::function<void(std::uint64_t sent, std::uint64_t total)> onUploadProgress;
    int authAttempts = 0;

private:
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);
    static int onDebug(CURL* handle, curl_infotype type, char* data, std::size_t size, void* self);

    TransportRequest request_;
    std::function<double()> now_;
    CurlHeaderList headers_;
    std::string body_;
    std::optional<CredentialStore::Entry> credential_;

    Bytes replyBody_;
    HttpHeaders replyHeaders_;
    char errorText_[CURL_ERROR_SIZE] = {};
    bool sent_ = false;
    bool tooLarge_ = false;
    double lastActivity_ = 0;
    curl_off_t lastUp_ = -1;
    curl_off_t lastDown_ = -1;
    // Last, so that it goes first: libcurl may still use the buffers above
    // while the handle is cleaned up.
    CurlEasyHandle easy_;
};

}
