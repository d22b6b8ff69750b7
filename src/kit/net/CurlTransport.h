#pragma once

#include "kit/base/RunLoop.h"
#include "kit/net/AuthChallenge.h"
#include "kit/net/CurlHandles.h"
#include "kit/net/Transport.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace kit {

class CredentialStore;
class CurlShare;
class CurlTransfer;

// The real transport: libcurl's multi interface, its sockets and time-outs
// polled by the main loop, so no thread of ours is needed.
//
// Each attempt ends after `timeoutSeconds` without a byte moving, measured
// on the main loop's clock (tests move it by hand). Challenges for HTTP
// authentication are answered here from the credential store.
class CurlTransport : public Transport, public PollSource, public std::enable_shared_from_this<CurlTransport> {
public:
    CurlTransport(std::shared_ptr<CurlShare> share, std::shared_ptr<CredentialStore> credentials);
    ~CurlTransport() override;

    TaskId start(TransportRequest request, TransportHandlers handlers) override;
    void cancel(TaskId task) override;
    void cancelAll() override;
    TransportResult perform(const TransportRequest& request) override;

    void collect(std::vector<pollfd>& fds, double& timeoutSeconds) override;
    void dispatch(std::span<const pollfd> fds) override;

    std::size_t activeCount() const { return tasks_.size(); }

private:
    struct Task {
        std::unique_ptr<CurlTransfer> transfer;
        TransportHandlers handlers;
        Timer timeout;
        bool inMulti = false;
    };
    // What to do after one pass of an exchange ended.
    struct Next {
        bool sendAgain = false;
        TransportResult result;
        // Set when the credential provider must be asked before sending again.
        std::optional<AuthChallenge> ask;
    };

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);

    std::unique_ptr<CurlTransfer> makeTransfer(const TransportRequest& request, std::function<double()> now,
        std::optional<HttpError>& error) const;
    Next afterPass(CurlTransfer& transfer, CURLcode code) const;
    static void useAnswer(CurlTransfer& transfer, const AuthChallenge& challenge, const Credential& credential);
    // The exchange waits, without its time-out, for the provider's answer.
    void waitForCredential(TaskId id, const AuthChallenge& challenge);
    void credentialAnswered(TaskId id, const AuthChallenge& challenge, std::optional<Credential> credential);
    void readMessages();
    void armTimeout(TaskId id, double after);
    void checkTimeout(TaskId id);
    void finish(TaskId id, TransportResult result);
    void updateRegistration();

    std::shared_ptr<CurlShare> share_;
    std::shared_ptr<CredentialStore> credentials_;
    CurlMultiHandle multi_;
    std::map<TaskId, Task> tasks_;
    std::map<curl_socket_t, int> sockets_;
    std::optional<std::chrono::steady_clock::time_point> curlDeadline_;
    RunLoop* loop_ = nullptr;
    TaskId nextId_ = 1;
};

}
