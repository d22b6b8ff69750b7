#pragma once

#include "kit/net/FormFile.h"
#include "kit/net/FormRequestDelegate.h"
#include "kit/net/HttpError.h"
#include "kit/net/HttpReply.h"
#include "kit/net/Transport.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class RequestQueue;

// One HTTP form POST: an address, posted pairs in order, optional files
// (which make it multipart), a time-out per attempt and automatic retries
// after a time-out. Used as it is, it is the "plain" client; the system's
// request class derives from it and adds its fixed fields and tag.
//
// A request is owned by a shared_ptr (create()); while it runs, the
// transport keeps it alive. Everything happens on the main loop.
class FormRequest : public std::enable_shared_from_this<FormRequest> {
public:
    enum class State { Ready, Running, Finished, Failed, Cancelled };

    static constexpr double kDefaultTimeout = 10.0;
    static constexpr int kDefaultRetries = 2;

    explicit FormRequest(std::string url);
    virtual ~FormRequest();
    FormRequest(const FormRequest&) = delete;
    FormRequest& operator=(const FormRequest&) = delete;

    static std::shared_ptr<FormRequest> create(std::string url);

    const std::string& url() const { return url_; }
    void setURL(std::string url);

    // Posted pairs, kept in the order given.
    void addPostValue(std::string key, std::string value);
    // Removes every earlier pair with the key, then appends the new pair.
    void setPostValue(std::string key, std::string value);
    // Removes every pair with the key; false when there was none.
    bool removePostValue(std::string_view key);
    // The value of the first pair with the key.
    std::optional<std::string> postValue(std::string_view key) const;
    const std::vector<FormField>& postData() const { return fields_; }
    void setPostData(std::vector<FormField> fields) { fields_ = std::move(fields); }

    // Files. A file's content type defaults from its file name.
    void addData(std::string key, std::string fileName, std::string contentType, Bytes data);
    // Read when the request is sent; the file name defaults to the path's.
    void addFile(std::string key, std::filesystem::path path, std::string fileName = {}, std::string contentType = {});
    const std::vector<FormFile>& files() const { return files_; }
    void setFiles(std::vector<FormFile> files) { files_ = std::move(files); }

    // Seconds without a byte moving before an attempt counts as timed out;
    // 0 waits for ever.
    void setTimeOutSeconds(double seconds) { timeout_ = seconds; }
    double timeOutSeconds() const { return timeout_; }
    // Seconds an attempt may take in all, however slowly bytes keep
    // moving; 0 (the default) for no bound beyond the time-out above.
    void setTotalTimeOutSeconds(double seconds) { totalTimeout_ = seconds; }
    double totalTimeOutSeconds() const { return totalTimeout_; }
    // Only a request that reads and carries no secret may go on a reused
    // connection (see TransportRequest); the default is a fresh one.
    void setMayReuseConnection(bool may) { mayReuseConnection_ = may; }
    bool mayReuseConnection() const { return mayReuseConnection_; }
    // Retries after a time-out, made only when no byte of the request
    // reached the server.
    void setNumberOfTimesToRetryOnTimeout(int retries) { retries_ = retries; }
    int numberOfTimesToRetryOnTimeout() const { return retries_; }
    int retryCount() const { return retryCount_; }

    void setDelegate(std::weak_ptr<FormRequestDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<FormRequestDelegate> delegate() const { return delegate_.lock(); }
    void setUploadProgressDelegate(std::weak_ptr<UploadProgressDelegate> delegate) { progress_ = std::move(delegate); }
    // Detaches the delegate and the progress receiver: neither hears
    // anything more.
    void clearDelegate();

    // The process-wide transport unless one is set here.
    void setTransport(std::shared_ptr<Transport> transport) { transport_ = std::move(transport); }

    // Sends in the background; the delegate hears of the end on the main loop.
    virtual void startAsynchronous();
    // Sends and waits, without the main loop; the delegate (if any) hears of
    // the end before this returns.
    virtual void startSynchronous();
    // Stops the request. Nothing is called afterwards.
    void cancel();

    State state() const { return state_; }
    bool isExecuting() const { return state_ == State::Running; }
    bool isFinished() const { return state_ == State::Finished || state_ == State::Failed || state_ == State::Cancelled; }
    bool isCancelled() const { return state_ == State::Cancelled; }

    // The reply, when the request finished.
    const std::optional<HttpReply>& reply() const { return reply_; }
    int responseStatusCode() const { return reply_ ? reply_->status() : 0; }
    std::string responseString() const { return reply_ ? reply_->text() : std::string {}; }
    const Bytes& responseData() const;
    // The error, when the request failed or was cancelled.
    const std::optional<HttpError>& error() const { return error_; }

protected:
    // Called on the main loop just before the delegate hears of the end,
    // also when there is no delegate. A cancel calls onFail at once with the
    // cancelled error, and nothing else.
    virtual void onFinish() { }
    virtual void onFail(const HttpError&) { }
    // A reply that this kind of request takes as a failure (a server's error
    // page where a reply of its own was due); the request then fails with
    // that error and keeps the reply for the record. None by default.
    virtual std::optional<HttpError> failureOf(const HttpReply&) const { return std::nullopt; }

    TransportRequest makeTransportRequest() const;

private:
    friend class RequestQueue;

    std::shared_ptr<Transport> currentTransport();
    void beginAttempt();
    void attemptEnded(TransportResult result);
    bool shouldRetry(const TransportResult& result) const;
    void complete(TransportResult result);
    void deliverProgress(std::uint64_t sent, std::uint64_t total);

    std::string url_;
    std::vector<FormField> fields_;
    std::vector<FormFile> files_;
    double timeout_ = kDefaultTimeout;
    double totalTimeout_ = 0;
    bool mayReuseConnection_ = false;
    int retries_ = kDefaultRetries;
    int retryCount_ = 0;
    std::weak_ptr<FormRequestDelegate> delegate_;
    std::weak_ptr<UploadProgressDelegate> progress_;
    std::shared_ptr<Transport> transport_;
    std::shared_ptr<Transport> running_;
    Transport::TaskId task_ = 0;
    State state_ = State::Ready;
    std::optional<HttpReply> reply_;
    std::optional<HttpError> error_;
    // Set by a queue that runs this request: told of the end after the delegate.
    std::function<void(const std::shared_ptr<FormRequest>&)> queueHook_;
};

}
