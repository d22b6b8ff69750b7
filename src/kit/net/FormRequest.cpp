/*
 * Runs one form POST through a Transport and reports how it ended. startAsynchronous begins
 * attempts with start(), whose done handler calls attemptEnded, while startSynchronous loops on
 * perform(). Both retry a time-out while retryCount_ is below retries_ and nothing was sent, and
 * then call complete. complete sets the final state and calls onFinish or onFail, then the
 * delegate, and last the queue hook. cancel stops a ready or running request and calls the hook
 * without telling the delegate.
 */
#include "kit/net/FormRequest.h"

#include "kit/base/Log.h"
#include "kit/net/HttpClient.h"

#include <algorithm>

namespace kit {

FormRequest::FormRequest(std::string url)
    : url_(std::move(url))
{
}

// Only a running request with a live task is cancelled at the transport; task_ is zero between
// attempts and after the end.
FormRequest::~FormRequest()
{
    if (state_ == State::Running && running_ && task_ != 0) {
        running_->cancel(task_);
    }
}

std::shared_ptr<FormRequest> FormRequest::create(std::string url)
{
    return std::make_shared<FormRequest>(std::move(url));
}

void FormRequest::setURL(std::string url)
{
    url_ = std::move(url);
}

void FormRequest::addPostValue(std::string key, std::string value)
{
    fields_.emplace_back(std::move(key), std::move(value));
}

void FormRequest::setPostValue(std::string key, std::string value)
{
    removePostValue(key);
    fields_.emplace_back(std::move(key), std::move(value));
}

bool FormRequest::removePostValue(std::string_view key)
{
    // remove_if keeps the other pairs in order; removed is true when at least one pair matched.
    auto end = std::remove_if(fields_.begin(), fields_.end(), [&](const FormField& f) { return f.first == key; });
    const bool removed = end != fields_.end();
    fields_.erase(end, fields_.end());
    return removed;
}

std::optional<std::string> FormRequest::postValue(std::string_view key) const
{
    for (const auto& [k, v] : fields_) {
        if (k == key) {
            return v;
        }
    }
    return std::nullopt;
}

void FormRequest::addData(std::string key, std::string fileName, std::string contentType, Bytes data)
{
    if (contentType.empty()) {
        contentType = FormFile::contentTypeForFileName(fileName);
    }
    // The path is left empty, so encoding uses these bytes as they are.
    files_.push_back(FormFile { std::move(key), std::move(fileName), std::move(contentType), std::move(data), {} });
}

void FormRequest::addFile(std::string key, std::filesystem::path path, std::string fileName, std::string contentType)
{
    if (fileName.empty()) {
        fileName = path.filename().string();
    }
    if (contentType.empty()) {
        contentType = FormFile::contentTypeForFileName(fileName);
    }
    // The data stays empty; FormBody::encode reads the path when the body is encoded.
    files_.push_back(FormFile { std::move(key), std::move(fileName), std::move(contentType), {}, std::move(path) });
}

void FormRequest::clearDelegate()
{
    delegate_.reset();
    progress_.reset();
}

const Bytes& FormRequest::responseData() const
{
    // A static empty value, so the returned reference stays valid when there is no reply.
    static const Bytes empty;
    return reply_ ? reply_->body() : empty;
}

TransportRequest FormRequest::makeTransportRequest() const
{
    TransportRequest request;
    request.url = url_;
    request.fields = fields_;
    request.files = files_;
    request.timeoutSeconds = timeout_;
    request.totalTimeoutSeconds = totalTimeout_;
    request.userAgent = HttpClient::userAgent();
    request.mayReuseConnection = mayReuseConnection_;
    return request;
}

std::shared_ptr<Transport> FormRequest::currentTransport()
{
    // The transport is chosen once per run and held in running_, so a later setTransport does not
    // affect a request that is already running.
    return transport_ ? transport_ : HttpClient::shared().transport();
}

void FormRequest::startAsynchronous()
{
    if (state_ != State::Ready) {
        Log::warning("A form request was started a second time; it runs only once.");
        return;
    }
    // A request not owned by a shared_ptr would make shared_from_this in beginAttempt throw, so it
    // fails here instead, with no callbacks.
    if (!weak_from_this().lock()) {
        Log::error("A form request must be owned by a shared_ptr to run in the background.");
        state_ = State::Failed;
        error_ = HttpError::invalidRequest("The request is not owned by a shared_ptr");
        return;
    }
    state_ = State::Running;
    running_ = currentTransport();
    beginAttempt();
}

void FormRequest::beginAttempt()
{
    std::weak_ptr<FormRequest> weak = weak_from_this();
    TransportHandlers handlers;
    // Progress holds only a weak pointer; the done handler below holds a strong one.
    handlers.progress = [weak](std::uint64_t sent, std::uint64_t total) {
        if (auto self = weak.lock()) {
            self->deliverProgress(sent, total);
        }
    };
    // The transport keeps the request alive until it ends.
    handlers.done = [self = shared_from_this()](TransportResult result) { self->attemptEnded(std::move(result)); };
    task_ = running_->start(makeTransportRequest(), std::move(handlers));
}

bool FormRequest::shouldRetry(const TransportResult& result) const
{
    // A request whose bytes may have reached the server is never sent
    // again: the server may already have acted on it.
    return result.error && result.error->isTimeOut() && !result.error->requestSent && retryCount_ < retries_;
}

void FormRequest::attemptEnded(TransportResult result)
{
    if (state_ != State::Running) {
        return;
    }
    task_ = 0;
    // With the default of 2 retries there are at most three attempts: retryCount_ goes 0, 1, 2,
    // and the third time-out completes with the time-out error because 2 is not below 2.
    if (shouldRetry(result)) {
        ++retryCount_;
        beginAttempt();
        return;
    }
    complete(std::move(result));
}

void FormRequest::startSynchronous()
{
    if (state_ != State::Ready) {
        Log::warning("A form request was started a second time; it runs only once.");
        return;
    }
    state_ = State::Running;
    running_ = currentTransport();
    // Built once, so every attempt sends the same request; this path does not need a shared_ptr
    // owner.
    const TransportRequest request = makeTransportRequest();
    for (;;) {
        TransportResult result = running_->perform(request);
        if (shouldRetry(result)) {
            ++retryCount_;
            continue;
        }
        complete(std::move(result));
        return;
    }
}

void FormRequest::complete(TransportResult result)
{
    // Keeps the request alive through its callbacks; empty when it is not
    // owned by a shared_ptr (a blocking send on the stack).
    auto self = weak_from_this().lock();
    running_.reset();
    // failureOf is asked before the reply is moved; a refused reply is still kept in reply_ while
    // the request fails.
    std::optional<HttpError> refused = result.reply ? failureOf(*result.reply) : std::nullopt;
    if (result.reply) {
        reply_ = std::move(result.reply);
    }
    if (refused) {
        result.error = std::move(refused);
    }
    if (reply_ && !refused) {
        state_ = State::Finished;
        onFinish();
        if (auto delegate = delegate_.lock()) {
            delegate->requestFinished(self);
        }
    } else {
        // A result with neither a reply nor an error fails as a connection failure.
        error_ = result.error.value_or(HttpError::connectionFailure("No result", false));
        state_ = State::Failed;
        onFail(*error_);
        if (auto delegate = delegate_.lock()) {
            delegate->requestFailed(self);
        }
    }
    // The hook is moved out, so it runs at most once and is cleared before it is called; self is
    // empty for a request not owned by a shared_ptr.
    if (auto hook = std::move(queueHook_)) {
        hook(self);
    }
}

void FormRequest::deliverProgress(std::uint64_t sent, std::uint64_t total)
{
    // Progress that arrives after the end or a cancel is dropped.
    if (state_ != State::Running) {
        return;
    }
    if (auto receiver = progress_.lock()) {
        receiver->uploadProgress(shared_from_this(), sent, total);
    }
}

void FormRequest::cancel()
{
    // A finished, failed or already cancelled request is left as it is.
    if (state_ != State::Running && state_ != State::Ready) {
        return;
    }
    auto self = weak_from_this().lock();
    const bool wasRunning = state_ == State::Running;
    state_ = State::Cancelled;
    error_ = HttpError::cancelled();
    if (running_ && task_ != 0) {
        running_->cancel(task_);
    }
    task_ = 0;
    running_.reset();
    // Cancelling a request that was only Ready just marks it cancelled, with no onFail.
    if (wasRunning) {
        onFail(*error_);
    }
    if (auto hook = std::move(queueHook_)) {
        hook(self);
    }
}

}
