#include "core/ReplyHandler.h"

#include "core/DataManager.h"
#include "core/JSONValue.h"
#include "core/ReloadsOnPull.h"
#include "core/ReportAlertView.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/net/FormRequestDelegate.h"
#include "kit/ui/Application.h"

#include <algorithm>

namespace cq {

namespace {

// A server's error page is said as what it is, not as an unreadable reply:
// the plug-in is not at fault, and a command may have been done before the
// server failed.
std::string serverErrorText(const kit::HttpError& error, bool command)
{
    return error.description + ". "
        + kit::localized(command ? "It may have been done: look before you send it again." : "Try again later.");
}

// Makes the calls when it goes, so that they come after the reply has been
// handled, however the handling returns.
struct RunAfter {
    std::vector<std::function<void()>>& calls;
    ~RunAfter()
    {
        for (auto& call : calls) {
            call();
        }
    }
};

// Said when a command reached the forum and no answer came back.
constexpr const char* kNoAnswerText = "No answer came from the forum: it may have done it.";

// The forum had the request and either no answer came or its server failed
// on it: it may have acted on it.
bool mayHaveBeenDone(const kit::HttpError& error)
{
    return error.isServerError() || (error.requestSent && (error.isTimeOut() || error.isConnectionFailure()));
}

}

// The requests' delegate. It lives in a shared_ptr because requests hold
// their delegate weakly; it forwards to the handler that owns it.
class ReplyHandler::Relay final : public kit::FormRequestDelegate {
public:
    explicit Relay(ReplyHandler* owner)
        : owner_(owner)
    {
    }
    void detach() { owner_ = nullptr; }
    // False once the handler is gone: a screen's handler may release the
    // screen (and so the handler) while a reply is being handled.
    bool attached() const { return owner_ != nullptr; }
    ReplyHandler* owner() const { return owner_; }

    void requestFinished(const std::shared_ptr<kit::FormRequest>& request) override
    {
        if (auto ours = own(request)) {
            owner_->requestFinished(ours);
        }
    }
    void requestFailed(const std::shared_ptr<kit::FormRequest>& request) override
    {
        if (auto ours = own(request)) {
            owner_->requestFailed(ours);
        }
    }

private:
    std::shared_ptr<CQFormDataRequest> own(const std::shared_ptr<kit::FormRequest>& request) const
    {
        if (!owner_) {
            return nullptr;
        }
        auto ours = std::dynamic_pointer_cast<CQFormDataRequest>(request);
        if (!ours) {
            kit::Log::error("A reply handler was given a request of another class; it is ignored.");
        }
        return ours;
    }

    ReplyHandler* owner_;
};

// A command whose screen went while it was out, as its request's delegate
// until the request ends; CommandsInFlight keeps it.
class ReplyHandler::LeftCommand final : public kit::FormRequestDelegate, public std::enable_shared_from_this<LeftCommand> {
public:
    LeftCommand(std::shared_ptr<CommandsInFlight::Claim> claim, std::string list)
        : claim_(std::move(claim))
        , list_(std::move(list))
    {
    }

    static void take(const std::shared_ptr<CQFormDataRequest>& request, std::shared_ptr<CommandsInFlight::Claim> claim, std::string list)
    {
        auto left = std::make_shared<LeftCommand>(std::move(claim), std::move(list));
        request->setDelegate(left);
        CommandsInFlight::shared().keepLeft(left);
    }

    void requestFinished(const std::shared_ptr<kit::FormRequest>& request) override
    {
        const kit::Value reply = JSONValue(request->responseString());
        if (!reply.isObject()) {
            end(kit::localized("Parse Error"), false);
        } else if (!reply["success"].boolValue()) {
            const std::string message = reply["message"].stringValue();
            end(message.empty() ? kit::localized("Error") : message, false);
        } else {
            end({}, true);
        }
    }
    void requestFailed(const std::shared_ptr<kit::FormRequest>& request) override
    {
        const kit::HttpError error = request->error().value_or(kit::HttpError::connectionFailure({}, false));
        if (error.isServerError()) {
            end(serverErrorText(error, true), true);
            return;
        }
        if (mayHaveBeenDone(error)) {
            end(kit::localized(kNoAnswerText), true);
            return;
        }
        end(kit::format(kit::localized("Connection error: %@"), { kit::arg(error.underlyingOrDescription()) }), false);
    }

private:
    // The screen that would have shown how it ended is gone: a refusal is
    // said on the status line; what the forum did (or may have done) is
    // shown by the screens that show its list, which load it again.
    void end(const std::string& said, bool maybeDone)
    {
        const auto keep = shared_from_this();
        auto claim = std::move(claim_);
        CommandsInFlight::shared().letGoLeft(this);
        if (maybeDone) {
            CommandsInFlight::shared().ended(list_, claim, nullptr);
        }
        claim.reset();
        if (!said.empty()) {
            kit::Application::shared().announce(said);
        }
    }

    std::shared_ptr<CommandsInFlight::Claim> claim_;
    std::string list_;
};

// A command that nobody watches, as its request's delegate until it ends;
// CommandsInFlight keeps it.
class ReplyHandler::Unwatched final : public kit::FormRequestDelegate, public std::enable_shared_from_this<Unwatched> {
public:
    explicit Unwatched(std::shared_ptr<CommandsInFlight::Claim> claim)
        : claim_(std::move(claim))
    {
    }

    void requestFinished(const std::shared_ptr<kit::FormRequest>& request) override
    {
        const kit::Value reply = JSONValue(request->responseString());
        if (!reply.isObject()) {
            end(request, "got an unreadable reply");
        } else if (!reply["success"].boolValue()) {
            end(request, "was refused: " + reply["message"].stringValue());
        } else {
            end(request, {});
        }
    }
    void requestFailed(const std::shared_ptr<kit::FormRequest>& request) override
    {
        const kit::HttpError error = request->error().value_or(kit::HttpError::connectionFailure({}, false));
        end(request, "failed: " + error.underlyingOrDescription());
    }

private:
    void end(const std::shared_ptr<kit::FormRequest>& request, const std::string& failure)
    {
        const auto keep = shared_from_this();
        if (!failure.empty()) {
            // Nobody asked to hear of it: the log keeps it.
            kit::Log::info(kit::format("The command \"%@\" %@",
                { kit::arg(claim_ ? claim_->key().command : std::string()), kit::arg(failure) }));
        }
        request->clearDelegate();
        claim_.reset();
        CommandsInFlight::shared().letGoLeft(this);
    }

    std::shared_ptr<CommandsInFlight::Claim> claim_;
};

ReplyHandler::ReplyHandler(Handling handling)
    : handling_(std::move(handling))
    , relay_(std::make_shared<Relay>(this))
{
}

ReplyHandler::~ReplyHandler()
{
    relay_->detach();
    cancelAll();
}

std::shared_ptr<CQFormDataRequest> ReplyHandler::send(std::shared_ptr<CQFormDataRequest> request)
{
    request->setDelegate(relay_);
    running_.push_back(request);
    start(request);
    return request;
}

void ReplyHandler::start(const std::shared_ptr<CQFormDataRequest>& request)
{
    if (!queue_) {
        request->startAsynchronous();
        return;
    }
    queue_->addOperation(request);
    queue_->go();
}

std::shared_ptr<CQFormDataRequest> ReplyHandler::send(std::string url, int mode,
    std::initializer_list<std::pair<std::string, kit::Value>> fields)
{
    auto request = CQFormDataRequest::requestWithURL(std::move(url));
    request->setMode(mode);
    for (const auto& [key, value] : fields) {
        request->setPostValue(key, value);
    }
    return send(std::move(request));
}

std::shared_ptr<CQFormDataRequest> ReplyHandler::sendCommand(Command command, std::shared_ptr<CQFormDataRequest> request)
{
    auto claim = CommandsInFlight::shared().claim({ command.command, command.target }, command.shownBy());
    if (!claim) {
        refusedWhileOut(command);
        return nullptr;
    }
    // A forum that takes long to do a command must not be sent it again:
    // one attempt that waits the time its retries would have taken (an
    // upload keeps its longer wait).
    if (!command.repeatable) {
        request->setTimeOutSeconds(std::max(request->timeOutSeconds(), kCommandTimeout));
        request->setNumberOfTimesToRetryOnTimeout(0);
    }
    tracking_[request.get()]
        = Tracking { {}, 0, std::move(claim), std::move(command.showsIn), std::move(command.seenIn), command.repeatable };
    return send(std::move(request));
}

std::shared_ptr<CQFormDataRequest> ReplyHandler::sendCommand(Command command, std::string url, int mode,
    std::initializer_list<std::pair<std::string, kit::Value>> fields)
{
    if (refusedWhileOut(command)) {
        return nullptr;
    }
    auto request = CQFormDataRequest::requestWithURL(std::move(url));
    request->setMode(mode);
    for (const auto& [key, value] : fields) {
        request->setPostValue(key, value);
    }
    return sendCommand(std::move(command), std::move(request));
}

bool ReplyHandler::isOut(const Command& command)
{
    return CommandsInFlight::shared().isOut({ command.command, command.target });
}

bool ReplyHandler::sendUnwatched(Command command, std::shared_ptr<kit::FormRequest> request)
{
    auto claim = CommandsInFlight::shared().claim({ command.command, command.target });
    if (!claim) {
        kit::Log::info(kit::format("The command \"%@\" was not sent: one for the same target is out.", { kit::arg(command.command) }));
        return false;
    }
    auto watcher = std::make_shared<Unwatched>(std::move(claim));
    request->setDelegate(watcher);
    CommandsInFlight::shared().keepLeft(watcher);
    request->startAsynchronous();
    return true;
}

bool ReplyHandler::refusedWhileOut(const Command& command)
{
    if (!isOut(command)) {
        return false;
    }
    kit::Application::shared().announce(kit::localized("already sending..."));
    return true;
}

ReplyHandler::Command ReplyHandler::signInCommand()
{
    Command command { "login", "forum account" };
    command.repeatable = true;
    return command;
}

std::shared_ptr<CQFormDataRequest> ReplyHandler::sendList(std::string list, std::shared_ptr<CQFormDataRequest> request)
{
    cancelList(list);
    watchList(list);
    const std::uint64_t generation = ++generations_[list];
    tracking_[request.get()] = Tracking { std::move(list), generation, nullptr, {}, {}, false };
    return send(std::move(request));
}

std::shared_ptr<CQFormDataRequest> ReplyHandler::sendList(std::string list, std::string url, int mode,
    std::initializer_list<std::pair<std::string, kit::Value>> fields)
{
    auto request = CQFormDataRequest::requestWithURL(std::move(url));
    request->setMode(mode);
    for (const auto& [key, value] : fields) {
        request->setPostValue(key, value);
    }
    return sendList(std::move(list), std::move(request));
}

std::shared_ptr<CQFormDataRequest> ReplyHandler::sendMore(std::string list, std::shared_ptr<CQFormDataRequest> request)
{
    // A page added to a list that is being replaced, or twice, would show
    // rows twice or under the wrong count.
    if (isLoading(list)) {
        kit::Application::shared().announce(kit::localized("loading more..."));
        return nullptr;
    }
    return sendList(std::move(list), std::move(request));
}

bool ReplyHandler::isLoading(std::string_view list) const
{
    return std::any_of(running_.begin(), running_.end(), [&](const auto& r) {
        auto it = tracking_.find(r.get());
        return it != tracking_.end() && !it->second.list.empty() && it->second.list == list;
    });
}

void ReplyHandler::cancelList(std::string_view list)
{
    cancelWhere([&](const CQFormDataRequest& r) {
        auto it = tracking_.find(&r);
        return it != tracking_.end() && !it->second.list.empty() && it->second.list == list;
    });
}

void ReplyHandler::cancelAll()
{
    auto requests = std::move(running_);
    running_.clear();
    for (const auto& request : requests) {
        request->clearDelegate();
        // A command may have reached the forum: sent again from the screen
        // opened anew before it ended, it would be done twice or taken
        // back. A sign-in the user left ends here.
        if (auto it = tracking_.find(request.get()); it != tracking_.end() && it->second.claim && !it->second.repeatable) {
            const std::string list = it->second.showsIn.empty() ? it->second.seenIn : it->second.showsIn;
            LeftCommand::take(request, std::move(it->second.claim), list);
            continue;
        }
        request->cancel();
    }
    // Nothing of the screen's lists stays on its way, so no list will come
    // to show what its commands did.
    tracking_.clear();
    parked_.clear();
}

void ReplyHandler::cancel(int mode)
{
    cancelWhere([mode](const CQFormDataRequest& r) { return r.mode() == mode; });
}

void ReplyHandler::cancelWhere(const std::function<bool(const CQFormDataRequest&)>& which)
{
    std::vector<std::shared_ptr<CQFormDataRequest>> cancelled;
    std::erase_if(running_, [&](const auto& r) {
        if (!which(*r)) {
            return false;
        }
        cancelled.push_back(r);
        return true;
    });
    for (const auto& request : cancelled) {
        tracking_.erase(request.get());
        request->clearDelegate();
        request->cancel();
    }
}

bool ReplyHandler::isRunning(int mode) const
{
    return std::any_of(running_.begin(), running_.end(), [mode](const auto& r) { return r->mode() == mode; });
}

void ReplyHandler::drop(const CQFormDataRequest* request)
{
    std::erase_if(running_, [request](const auto& r) { return r.get() == request; });
}

kit::Value ReplyHandler::countsOf(const kit::Value& reply)
{
    // The counts travel as they came: a null count (badge unchanged) stays
    // null, and a missing "pm_notices" leaves both out.
    kit::Value counts = kit::Value::object();
    if (reply.has("pm_notices")) {
        counts.set("pm_notices", reply["pm_notices"]);
        if (reply.has("sub_notices")) {
            counts.set("sub_notices", reply["sub_notices"]);
        }
    }
    return counts;
}

void ReplyHandler::settleRules(const Tracking& tracking)
{
    if (tracking.claim && !tracking.showsIn.empty()) {
        auto it = generations_.find(tracking.showsIn);
        parked_.push_back({ tracking.showsIn, it == generations_.end() ? 0 : it->second, tracking.claim, false, {} });
    }
    // The other screens that show the list show it again.
    const std::string& shownBy = tracking.showsIn.empty() ? tracking.seenIn : tracking.showsIn;
    if (tracking.claim) {
        CommandsInFlight::shared().ended(shownBy, tracking.claim, relay_.get());
    }
}

std::vector<std::function<void()>> ReplyHandler::unpark(const std::string& list, std::uint64_t generation, bool failed)
{
    std::vector<std::function<void()>> done;
    if (list.empty()) {
        return done;
    }
    std::erase_if(parked_, [&](Parked& p) {
        if (p.list != list || p.after >= generation || (failed && !p.unknown)) {
            return false;
        }
        if (p.done) {
            done.push_back(std::move(p.done));
        }
        return true;
    });
    return done;
}

void ReplyHandler::watchList(const std::string& list)
{
    if (!handling_.reloadList || watches_.count(list)) {
        return;
    }
    std::weak_ptr<Relay> weak = relay_;
    watches_[list] = CommandsInFlight::shared().watch(list, relay_.get(),
        [this, weak, list](const std::string& command, const std::shared_ptr<CommandsInFlight::Claim>& claim) {
            auto relay = weak.lock();
            if (!relay || !relay->attached()) {
                return;
            }
            // The command stays out here until the list shows what it did.
            parked_.push_back({ list, generations_[list], claim, false, {} });
            if (auto reload = handling_.reloadList) {
                reload(list, command);
            }
        });
}

void ReplyHandler::unknownOutcome(const std::shared_ptr<CQFormDataRequest>& request, Tracking tracking)
{
    const auto relay = relay_;
    const std::string list = tracking.showsIn.empty() ? tracking.seenIn : tracking.showsIn;
    if (!settle(*request)) {
        return;
    }
    const bool reloads = !list.empty() && handling_.reloadList;
    const kit::HttpError error = request->error().value_or(kit::HttpError::connectionFailure({}, true));
    const std::string then = kit::localized(reloads ? "Loading it again to show what it did." : "Look before you send it again.");
    if (logsInstead(error.isServerError() ? error.description : kit::localized(kNoAnswerText), false)) {
        // Nobody asked for it: the log keeps it, and the list still loads again.
    } else if (error.isServerError()) {
        kit::AlertView::make(kit::localized("Server Error"),
            reloads ? error.description + ". " + kit::localized("It may have been done.") + " " + then : serverErrorText(error, true),
            handling_.alertDelegate,
            kit::localized("OK"))
            ->show();
    } else {
        kit::AlertView::make(kit::localized("No Answer"), kit::localized(kNoAnswerText) + " " + then, handling_.alertDelegate,
            kit::localized("OK"))
            ->show();
    }
    if (!relay->attached()) {
        return;
    }
    // The control comes back as the screen gives it back after a failure,
    // unless it has a way of its own.
    std::function<void()> done;
    if (auto after = handling_.afterUnknownOutcome) {
        done = [weak = std::weak_ptr<Relay>(relay), after, request] {
            if (auto r = weak.lock(); r && r->attached()) {
                after(*request);
            }
        };
    } else if (auto failed = handling_.afterConnectionErrorAlert) {
        done = [weak = std::weak_ptr<Relay>(relay), failed, request, error = *request->error()] {
            if (auto r = weak.lock(); r && r->attached()) {
                failed(*request, error);
            }
        };
    }
    // The other screens that show the list show it again.
    CommandsInFlight::shared().ended(list, tracking.claim, relay_.get());
    if (!relay->attached()) {
        return;
    }
    if (!reloads) {
        tracking.claim.reset();
        if (done) {
            done();
        }
        return;
    }
    // Out until the list has come: the control that sends it again, and a
    // composer's text, come back once the screen shows what the forum did.
    auto it = generations_.find(list);
    parked_.push_back({ list, it == generations_.end() ? 0 : it->second, tracking.claim, true, std::move(done) });
    const std::string command = tracking.claim->key().command;
    tracking.claim.reset();
    handling_.reloadList(list, command);
}

bool ReplyHandler::settle(CQFormDataRequest& request)
{
    const auto relay = relay_;
    request.clearDelegate();
    drop(&request);
    if (auto hide = handling_.hideLoading) {
        hide();
        if (!relay->attached()) {
            return false;
        }
    }
    return true;
}

bool ReplyHandler::logsInstead(const std::string& what, bool refusal) const
{
    if (handling_.logsFailuresAs.empty() || (refusal && handling_.showsRefusals)) {
        return false;
    }
    kit::Log::warning(kit::format("%@ failed: %@", { kit::arg(handling_.logsFailuresAs), kit::arg(what) }));
    return true;
}

void ReplyHandler::showError(const std::string& message)
{
    kit::AlertView::make(kit::localized("Error"), message, handling_.alertDelegate, kit::localized("OK"))->show();
}

// Each call into the screen may release the screen and with it this handler,
// so every step copies what it calls and checks afterwards that the relay is
// still attached.
void ReplyHandler::requestFinished(const std::shared_ptr<CQFormDataRequest>& request)
{
    const auto relay = relay_;
    const auto keep = request;
    const kit::Value reply = JSONValue(request->responseString());
    Tracking tracking;
    if (auto it = tracking_.find(request.get()); it != tracking_.end()) {
        tracking = std::move(it->second);
        tracking_.erase(it);
    }
    // Before the loading view goes, so that the screen sees what is still
    // out. A command that failed, or whose reply did not read, is no longer
    // out: the user may try it again.
    const bool succeeded = reply.isObject() && reply["success"].boolValue();
    // A list's reply lets go of the commands it shows, done or perhaps done;
    // one that failed only of those whose outcome was unknown.
    auto unparked = unpark(tracking.list, tracking.generation, !succeeded);
    if (succeeded) {
        settleRules(tracking);
    }
    tracking.claim.reset();
    // After the reply has been handled, as far as the screen is still there.
    RunAfter runAfter { unparked };
    if (!relay->attached() || !settle(*request)) {
        return;
    }

    if (!reply.isObject()) {
        if (logsInstead("its reply is unreadable", true)) {
            return;
        }
        if (auto own = handling_.ownsUnreadable; own && own(*request)) {
            return;
        }
        ReportAlertView::initWithRequestObj(*request, handling_.alertDelegate)->show();
        if (auto after = handling_.afterParseErrorAlert; after && relay->attached()) {
            after(*request);
        }
        if (relay->attached()) {
            listFailed(tracking.list, *request);
        }
        return;
    }

    if (succeeded) {
        if (!tracking.list.empty()) {
            listCame_ = true;
            notice_.hide();
        }
        // A null "ads" is not a setting.
        if (handling_.storesAds && !reply["ads"].isNil()) {
            DataManager::sharedDataManager().setShowAds(reply["ads"].intValue());
        }
        if (handling_.postsCounts) {
            kit::NotificationCenter::defaultCenter().post("setCounts", countsOf(reply));
            if (!relay->attached()) {
                return;
            }
        }
        if (auto success = handling_.success) {
            success(*request, reply);
        }
        return;
    }

    if (auto owns = handling_.ownsFailure; owns && owns(*request, reply)) {
        return;
    }
    const int code = reply["code"].intValue();
    ReplyCall own;
    if (code == 54 && handling_.passwordRequired) {
        own = handling_.passwordRequired;
    } else if (code == 55 && handling_.messagesUnavailable) {
        own = handling_.messagesUnavailable;
    } else if (reply["requires_authentication"].boolValue() && handling_.requiresAuthentication) {
        own = handling_.requiresAuthentication;
    }
    if (own) {
        own(*request, reply);
        return;
    }
    if (logsInstead("it was refused: " + reply["message"].stringValue(), true)) {
        return;
    }
    showError(reply["message"].stringValue());
    if (auto after = handling_.afterErrorAlert; after && relay->attached()) {
        after(*request, reply);
    }
    if (relay->attached()) {
        listFailed(tracking.list, *request);
    }
}

void ReplyHandler::requestFailed(const std::shared_ptr<CQFormDataRequest>& request)
{
    const auto relay = relay_;
    const auto keep = request;
    const kit::HttpError error = request->error().value_or(kit::HttpError::connectionFailure({}, false));
    std::string text = error.description;
    if (auto it = tracking_.find(request.get());
        it != tracking_.end() && it->second.claim && !it->second.repeatable && mayHaveBeenDone(error)) {
        auto tracking = std::move(it->second);
        tracking_.erase(it);
        unknownOutcome(request, std::move(tracking));
        return;
    }
    if (error.isConnectionFailure()) {
        if (auto again = request->repeatAfterFailure()) {
            request->clearDelegate();
            again->setDelegate(relay_);
            if (auto it = tracking_.find(request.get()); it != tracking_.end()) {
                auto tracking = std::move(it->second);
                tracking_.erase(it);
                tracking_[again.get()] = std::move(tracking);
            }
            auto slot = std::find(running_.begin(), running_.end(), request);
            if (slot != running_.end()) {
                *slot = again;
            } else {
                running_.push_back(again);
            }
            start(again);
            return;
        }
        // Without an underlying error its own text, never "(null)".
        text = error.underlyingOrDescription();
    }
    bool command = false;
    std::vector<std::function<void()>> unparked;
    std::string list;
    // This list was to show whether a command whose answer was lost went:
    // its failure must not read as if the command had failed.
    bool unchecked = false;
    if (auto it = tracking_.find(request.get()); it != tracking_.end()) {
        command = it->second.claim != nullptr;
        const auto& tracked = it->second;
        unchecked = std::any_of(parked_.begin(), parked_.end(), [&](const Parked& p) {
            return p.unknown && !tracked.list.empty() && p.list == tracked.list && p.after < tracked.generation;
        });
        unparked = unpark(it->second.list, it->second.generation, true);
        list = it->second.list;
        tracking_.erase(it);
    }
    RunAfter runAfter { unparked };
    if (!settle(*request)) {
        return;
    }
    if (logsInstead(error.isServerError() ? error.description : text, false)) {
        return;
    }
    // Said after the error, as a sentence of its own.
    auto withCheck = [unchecked](std::string said) {
        if (!unchecked) {
            return said;
        }
        if (!said.empty() && said.back() != '.') {
            said += '.';
        }
        return said + " " + kit::localized("Whether the forum did what you sent could not be checked: look before you send it again.");
    };
    if (error.isServerError()) {
        kit::AlertView::make(kit::localized("Server Error"), withCheck(serverErrorText(error, command)), handling_.alertDelegate,
            kit::localized("OK"))
            ->show();
    } else {
        showError(withCheck(kit::format(kit::localized("Connection error: %@"), { kit::arg(text) })));
    }
    if (auto after = handling_.afterConnectionErrorAlert; after && relay->attached()) {
        after(*request, error);
    }
    if (relay->attached()) {
        listFailed(list, *request);
    }
}

void ReplyHandler::listFailed(const std::string& list, const CQFormDataRequest& request)
{
    if (list.empty() || listCame_ || !handling_.screen) {
        return;
    }
    auto* screen = handling_.screen();
    if (!screen) {
        return;
    }
    auto again = request.repeatRequest();
    std::weak_ptr<Relay> relay = relay_;
    notice_.show(*screen, [relay, list, again] {
        if (auto r = relay.lock(); r && r->attached()) {
            r->owner()->retryList(list, again);
        }
    });
}

void ReplyHandler::retryList(const std::string& list, const std::shared_ptr<CQFormDataRequest>& again)
{
    notice_.showLoading();
    // A screen's own reload carries what it keeps (the page, a password);
    // a screen without one gets the same request again.
    auto* screen = handling_.screen ? handling_.screen() : nullptr;
    if (auto reloads = dynamic_cast<ReloadsOnPull*>(screen)) {
        reloads->reloadPressed();
        return;
    }
    sendList(list, again);
}

}
