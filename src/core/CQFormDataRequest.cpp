/*
 * Sends one form POST with fixed identifying fields and retry settings, and keeps what a repeat of
 * the same exchange needs. Before the first start it checks the address, swapping in a transport
 * that fails every task when there is none, and decides whether a reused connection is allowed.
 * beginActivity and endActivity share one flag, so the activity indicator is ended once for each
 * begin, whichever of onFinish, onFail, a refused start or the destructor runs. repeatRequest
 * copies the exchange into a fresh request, and repeatAfterFailure decides whether one is due.
 */
#include "core/CQFormDataRequest.h"

#include "core/DataManager.h"
#include "core/JSONValue.h"
#include "kit/base/Bundle.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/base/Text.h"
#include "kit/ui/Application.h"

#include <charconv>
#include <set>

namespace cq {

namespace {

// Stands in for the network when a request has no address, so that the
// refusal reaches the delegate on the main loop like any other failure.
class RefusingTransport final : public kit::Transport, public std::enable_shared_from_this<RefusingTransport> {
public:
    TaskId start(kit::TransportRequest, kit::TransportHandlers handlers) override
    {
        // Task ids count up from 1, one per start call.
        const TaskId task = next_++;
        std::weak_ptr<RefusingTransport> weak = weak_from_this();
        // Completion is posted to the main loop rather than called here, so start returns before
        // the delegate hears of the failure. The weak pointer lets a transport destroyed in the
        // meantime drop the callback.
        kit::RunLoop::main().post([weak, task, done = std::move(handlers.done)] {
            auto self = weak.lock();
            // A task cancelled before its callback runs is skipped, and erase also forgets that
            // cancel.
            if (!self || self->cancelled_.erase(task)) {
                return;
            }
            done(kit::TransportResult::of(refusal()));
        });
        return task;
    }
    void cancel(TaskId task) override { cancelled_.insert(task); }
    kit::TransportResult perform(const kit::TransportRequest&) override { return kit::TransportResult::of(refusal()); }

private:
    static kit::HttpError refusal() { return kit::HttpError::invalidRequest("The request has no address"); }

    TaskId next_ = 1;
    std::set<TaskId> cancelled_;
};

}

CQFormDataRequest::CQFormDataRequest(std::string url)
    : kit::FormRequest(std::move(url))
{
    setTimeOutSeconds(10.0);
    setNumberOfTimesToRetryOnTimeout(2);
    // The base setter posts these as plain text, without going through this class's Value
    // conversion.
    kit::FormRequest::setPostValue("cqp", "ip");
    kit::FormRequest::setPostValue("cqv", kit::Bundle::main().shortVersion());
}

std::shared_ptr<CQFormDataRequest> CQFormDataRequest::requestWithURL(std::string url)
{
    return std::make_shared<CQFormDataRequest>(std::move(url));
}

std::string CQFormDataRequest::forumRequestURL()
{
    const auto base = DataManager::sharedDataManager().forumRequestURL();
    // An empty address fails hasAddress(), so the request is refused when started.
    return base ? *base + "/colloquo/request.php" : std::string();
}

CQFormDataRequest::~CQFormDataRequest()
{
    // A request dropped while running (the client reset) must not leave the
    // indicator spinning.
    endActivity();
}

std::string CQFormDataRequest::dataDescription(const kit::Bytes& data)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "<";
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Example: bytes 01 AB CD EF 10 give "<01abcdef 10>", and no bytes give "<>".
        if (i > 0 && i % 4 == 0) {
            out += ' ';
        }
        out += hex[data[i] >> 4];
        out += hex[data[i] & 0x0F];
    }
    out += '>';
    return out;
}

std::optional<std::string> CQFormDataRequest::postValueText(const kit::Value& value)
{
    switch (value.type()) {
    case kit::Value::Type::Absent:
    case kit::Value::Type::Null:
        return std::nullopt;
    case kit::Value::Type::Bool:
        return std::string(value.boolValue() ? "1" : "0");
    case kit::Value::Type::Real: {
        char buffer[64];
        // to_chars without a format writes the shortest text that reads back to the same double,
        // so 2.5 gives "2.5" and 3.0 gives "3".
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value.doubleValue());
        return std::string(buffer, result.ptr);
    }
    case kit::Value::Type::Data:
        return dataDescription(value.data());
    case kit::Value::Type::Array:
    case kit::Value::Type::Object:
        return value.toJson();
    default:
        // Every other type, text included, goes through stringValue().
        return value.stringValue();
    }
}

void CQFormDataRequest::setPostValue(std::string key, const kit::Value& value)
{
    if (auto text = postValueText(value)) {
        kit::FormRequest::setPostValue(std::move(key), std::move(*text));
    } else {
        removePostValue(key);
    }
}

bool CQFormDataRequest::hasAddress() const
{
    const std::string& address = url();
    for (std::string_view scheme : { "http://", "https://" }) {
        if (address.size() > scheme.size() && address.compare(0, scheme.size(), scheme) == 0
            && address[scheme.size()] != '/') {
            return true;
        }
    }
    return false;
}

void CQFormDataRequest::refuseIfUnaddressed()
{
    if (!hasAddress()) {
        kit::Log::error(kit::format("Refusing to send a request without an address: \"%@\"", { kit::arg(url()) }));
        // The request still starts normally; the replacement transport turns it into an
        // invalid-request failure.
        setTransport(std::make_shared<RefusingTransport>());
    }
}

bool CQFormDataRequest::onlyReads() const
{
    static const std::set<std::string_view> reads = { "search", "search_getnew", "search_finduser", "search_searchid",
        "search_forums", "online", "getpush" };
    const auto command = postValue("cmd");
    // A missing cmd field never counts as a read.
    if (!command || !(command->starts_with("get_") || reads.count(*command) != 0)) {
        return false;
    }
    // Any field name containing "pass" in any case, such as "Password", rules out connection
    // reuse.
    for (const auto& [key, value] : postData()) {
        if (kit::asciiLowercase(key).find("pass") != std::string::npos) {
            return false;
        }
    }
    return true;
}

void CQFormDataRequest::prepareToStart()
{
    refuseIfUnaddressed();
    setMayReuseConnection(onlyReads());
}

void CQFormDataRequest::startAsynchronous()
{
    // Only a request in the Ready state is checked, addressed and counted as activity; any other
    // state goes straight to the base class.
    if (state() != State::Ready) {
        kit::FormRequest::startAsynchronous();
        return;
    }
    prepareToStart();
    beginActivity();
    kit::FormRequest::startAsynchronous();
    if (state() != State::Running) {
        // The client refused to start it (not owned by a shared_ptr).
        endActivity();
    }
}

void CQFormDataRequest::startSynchronous()
{
    if (state() != State::Ready) {
        kit::FormRequest::startSynchronous();
        return;
    }
    prepareToStart();
    beginActivity();
    kit::FormRequest::startSynchronous();
}

void CQFormDataRequest::addTemporaryFile(std::string key, std::shared_ptr<kit::TemporaryFile> file, std::string fileName)
{
    if (!file) {
        return;
    }
    addFile(std::move(key), file->path(), std::move(fileName));
    temporaryFiles_.push_back(std::move(file));
}

std::shared_ptr<CQFormDataRequest> CQFormDataRequest::repeatRequest() const
{
    auto again = requestWithURL(url());
    again->setPostData(postData());
    again->setFiles(files());
    again->setTimeOutSeconds(timeOutSeconds());
    again->setTotalTimeOutSeconds(totalTimeOutSeconds());
    again->setNumberOfTimesToRetryOnTimeout(numberOfTimesToRetryOnTimeout());
    again->setMode(mode_);
    // Carrying errorCount_ over is what lets repeatAfterFailure allow only one repeat per
    // exchange.
    again->setErrorCount(errorCount_);
    again->setDelegate(delegate());
    again->temporaryFiles_ = temporaryFiles_;
    return again;
}

std::shared_ptr<CQFormDataRequest> CQFormDataRequest::repeatAfterFailure()
{
    // A failure fed in without its error counts as one that reached nothing.
    const kit::HttpError failure = error().value_or(kit::HttpError::connectionFailure({}, false));
    // Failures other than a connection failure are neither counted nor repeated.
    if (!failure.isConnectionFailure()) {
        return nullptr;
    }
    const int before = errorCount_;
    errorCount_ = before + 1;
    // Example: a first failure with nothing sent moves the count from 0 to 1 and returns a repeat
    // carrying 1. If that repeat fails too, its count goes to 2 and it returns null.
    if (before != 0 || failure.requestSent) {
        return nullptr;
    }
    return repeatRequest();
}

void CQFormDataRequest::beginActivity()
{
    if (!showingActivity_) {
        showingActivity_ = true;
        kit::Application::shared().beginNetworkActivity();
    }
}

void CQFormDataRequest::endActivity()
{
    if (showingActivity_) {
        showingActivity_ = false;
        kit::Application::shared().endNetworkActivity();
    }
}

void CQFormDataRequest::onFinish()
{
    endActivity();
    DataManager::sharedDataManager().saveCookies();
}

std::optional<kit::HttpError> CQFormDataRequest::failureOf(const kit::HttpReply& reply) const
{
    // A status under 500, or any status whose body reads as a JSON object, is not turned into a
    // failure here.
    if (reply.status() < 500 || readReply(reply.text()).value.isObject()) {
        return std::nullopt;
    }
    kit::Log::info(kit::format("The server answered HTTP %d to \"%@\"", { kit::arg(reply.status()), kit::arg(postValue("cmd").value_or("")) }));
    return kit::HttpError::serverError(reply.status());
}

void CQFormDataRequest::onFail(const kit::HttpError& error)
{
    endActivity();
    // A cancelled request exchanged nothing worth keeping, and cancels
    // happen while screens are being torn down.
    if (error.code != kit::HttpErrorCode::Cancelled) {
        DataManager::sharedDataManager().saveCookies();
    }
}

}
