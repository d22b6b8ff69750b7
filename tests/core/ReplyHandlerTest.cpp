/*
 * Tests ReplyHandler, which sends a screen's form requests and routes each reply by its JSON
 * envelope: to the screen's callbacks, to alerts, to the stored ads and to a "setCounts"
 * notification. RequestFixture supplies `fake`, a transport that scripts replies per command, can
 * hold requests until released, and counts cancellations. ReplyHandling builds a handler whose
 * callbacks write into a ScreenLog. Table-driven cases cover reply envelopes and connection
 * failures. The CommandRules tests cover commands in flight: a command for one target goes out
 * once across all screens, stays out until a list asked for after its reply shows the result, and
 * outlives the screen that sent it, while that screen's lists and sign-ins are cancelled when it
 * goes.
 */
#include "RequestFixture.h"

#include "core/ReplyHandler.h"
#include "core/ReportAlertView.h"
#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using cq::CQFormDataRequest;
using cq::ReplyHandler;

// What a screen saw of its replies.
struct ScreenLog {
    // Names of the callbacks the handler invoked, in call order.
    std::vector<std::string> calls;
    // The mode of the request each logged callback received, parallel to calls.
    std::vector<int> modes;
    // How often hideLoading ran. The tests expect exactly one call per finished request, and none
    // while a repeat is still under way.
    int loadingHidden = 0;
};

class ReplyHandling : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        // Records every "setCounts" payload, so tests can check what the handler posted, and that
        // a failure posts nothing.
        countsToken = kit::NotificationCenter::defaultCenter().addObserver("setCounts",
            [this](const kit::Notification& n) { counts.push_back(n.object); });
    }

    void TearDown() override
    {
        // The handler is released before RequestFixture::TearDown, so the requests it cancels on
        // release are cancelled while the fixture is still set up.
        handler.reset();
        countsToken.reset();
        RequestFixture::TearDown();
    }

    // A handler as a content screen sets it up; `own` also handles codes 54,
    // 55 and "requires_authentication".
    ReplyHandler& makeHandler(bool own)
    {
        ReplyHandler::Handling h;
        // Builds a callback that logs its own name and the mode of the request it gets; `what`
        // points to a string literal, so it stays valid as long as the lambda does.
        auto note = [this](const char* what) {
            return [this, what](CQFormDataRequest& request, const kit::Value&) {
                log.calls.push_back(what);
                log.modes.push_back(request.mode());
            };
        };
        h.success = note("success");
        h.hideLoading = [this] { ++log.loadingHidden; };
        // These opt in to storing the reply's "ads" and posting "setCounts". The quiet handler in
        // StoresAdsOnlyForScreensThatAskAndOnlyWhenPresent leaves them unset and gets neither.
        h.storesAds = true;
        h.postsCounts = true;
        // Without these callbacks, codes 54 and 55 and "requires_authentication" end in a plain
        // "Error" alert with the server's message, as the table below expects.
        if (own) {
            h.passwordRequired = note("password");
            h.messagesUnavailable = note("messages");
            h.requiresAuthentication = note("authentication");
        }
        h.afterConnectionErrorAlert = [this](CQFormDataRequest&, const kit::HttpError&) { log.calls.push_back("connection error"); };
        // emplace destroys any handler already held before building the new one, so that handler's
        // running requests are cancelled first.
        handler.emplace(std::move(h));
        return *handler;
    }

    std::shared_ptr<CQFormDataRequest> sendGetThread(int mode = 7)
    {
        // The mode passed here travels with the request and comes back through each callback,
        // which is how the tests tell requests apart.
        return handler->send(kForumRequestURL, mode, { { "cmd", "get_thread" }, { "threadid", 12 }, { "page", 1 } });
    }

    // Held in an optional so a test can release the handler partway through and check what the
    // release cancels.
    std::optional<ReplyHandler> handler;
    ScreenLog log;
    std::vector<kit::Value> counts;
    kit::ObserverToken countsToken;
};

struct HandlerCase {
    const char* name;
    // The raw body, served with the "application/json" content type.
    const char* reply;
    // Chooses makeHandler(true), which gives the screen its own callbacks for codes 54 and 55 and
    // for sign-in.
    bool screenHandlesCodes;
    // The screen's call, or "" for none.
    const char* call;
    // The alert shown: its title and message, or "" for none.
    const char* alertTitle;
    const char* alertMessage;
    // The "setCounts" payload, or "" when none is posted.
    const char* counts;
};

// Lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

class ReplyHandlerTable : public ReplyHandling, public testing::WithParamInterface<HandlerCase> { };

const char* const kParseMessage = "The remote server sent a unknown response.  This could be a result of the forum software plugin being outdated.  Tap the \"Report\" button below to send this report to support for analysis.";

// Anything that is not a JSON object is a parse error: HTML, an empty body, an array or a bare
// scalar. Counts are posted only on success, and only when "pm_notices" is present; then
// "sub_notices" goes with it, even when null. Without "pm_notices" an empty object is posted. A
// failure posts nothing, even when it carries "pm_notices", and a reply with no "success" key
// counts as a failure.
const HandlerCase handlerCases[] = {
    { "NilReply", "<html>Fatal error</html>", true, "", "Parse Error", kParseMessage, "" },
    { "EmptyReply", "", true, "", "Parse Error", kParseMessage, "" },
    { "ArrayReply", R"([{"success":true}])", true, "", "Parse Error", kParseMessage, "" },
    { "ScalarReply", "true", true, "", "Parse Error", kParseMessage, "" },
    { "SuccessWithCounts", R"({"success":true,"pm_notices":3,"sub_notices":null,"data":{}})", true, "success", "", "",
        R"({"pm_notices":3,"sub_notices":null})" },
    { "SuccessWithPmNoticesOnly", R"({"success":1,"pm_notices":0})", true, "success", "", "", R"({"pm_notices":0})" },
    { "SuccessWithoutPmNotices", R"({"success":true,"sub_notices":4})", true, "success", "", "", "{}" },
    { "Code54HandledByTheScreen", R"({"success":false,"code":54,"message":"Password"})", true, "password", "", "", "" },
    { "Code54NotHandled", R"({"success":false,"code":54,"message":"Password needed"})", false, "", "Error", "Password needed", "" },
    { "Code55HandledByTheScreen", R"({"success":false,"code":55,"message":"No PMs"})", true, "messages", "", "", "" },
    { "Code55NotHandled", R"({"success":false,"code":"55","message":"No PMs"})", false, "", "Error", "No PMs", "" },
    { "RequiresAuthenticationHandled", R"({"success":false,"requires_authentication":true,"message":"Sign in"})", true,
        "authentication", "", "", "" },
    { "RequiresAuthenticationNotHandled", R"({"success":false,"requires_authentication":true,"message":"Sign in"})", false,
        "", "Error", "Sign in", "" },
    { "FailureMessage", R"({"success":false,"message":"Thread closed","pm_notices":2})", true, "", "Error", "Thread closed", "" },
    { "FailureWithoutMessage", R"({"message":"No success key"})", true, "", "Error", "No success key", "" },
};

TEST_P(ReplyHandlerTable, HandlesTheReplyByItsEnvelope)
{
    const HandlerCase& c = GetParam();
    makeHandler(c.screenHandlesCodes);
    fake->replyToCommand("get_thread", cqtest::FakeReply::text(c.reply, "application/json"));
    auto request = sendGetThread(7);
    EXPECT_EQ(handler->running().size(), 1u);
    runLoop();

    EXPECT_TRUE(handler->running().empty());
    // When a request finishes, the handler detaches itself as the request's delegate and drops it
    // from running().
    EXPECT_EQ(request->delegate(), nullptr);
    EXPECT_EQ(log.loadingHidden, 1);
    if (*c.call) {
        EXPECT_EQ(log.calls, std::vector<std::string> { c.call });
        EXPECT_EQ(log.modes, std::vector<int> { 7 });
    } else {
        EXPECT_TRUE(log.calls.empty());
    }
    auto alert = topAlert();
    if (*c.alertTitle) {
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), c.alertTitle);
        EXPECT_EQ(alert->message(), c.alertMessage);
        const bool parseError = std::string(c.alertTitle) == "Parse Error";
        // Only a parse error uses ReportAlertView, which has the extra "Report" button that sends
        // the reply to support.
        EXPECT_EQ(std::dynamic_pointer_cast<cq::ReportAlertView>(alert) != nullptr, parseError);
        EXPECT_EQ(alert->buttonTitles(), parseError ? (std::vector<std::string> { "OK", "Report" }) : (std::vector<std::string> { "OK" }));
    } else {
        EXPECT_EQ(alert, nullptr) << alert->describe();
    }
    if (*c.counts) {
        ASSERT_EQ(counts.size(), 1u);
        EXPECT_EQ(counts[0], *kit::Json::parse(c.counts)) << counts[0].toJson();
    } else {
        EXPECT_TRUE(counts.empty());
    }
}

// Each instance is named by its case's name, so gtest output shows, for example,
// Replies/ReplyHandlerTable.HandlesTheReplyByItsEnvelope/Code54NotHandled.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyHandlerTable, testing::ValuesIn(handlerCases),
    [](const testing::TestParamInfo<HandlerCase>& info) { return std::string(info.param.name); });

TEST_F(ReplyHandling, AServerErrorPageIsSaidAsOneAndThePluginsOwnReplyStaysAReply)
{
    // The parse-error report blames an outdated plug-in: it is for replies
    // that are not the plug-in's JSON, not for a server that failed.
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* title;
        const char* message;
    };
    // A 500 or 503 reply whose body is not the plug-in's envelope reads as a server error. A 500
    // that does carry the envelope shows that envelope's message. A 404 HTML page still counts as
    // a parse error.
    const Case cases[] = {
        { "error page", 500, "<html>Internal Server Error</html>", "Server Error",
            "The server had an error (HTTP 500). Try again later." },
        { "empty gateway reply", 503, "", "Server Error", "The server had an error (HTTP 503). Try again later." },
        { "the plug-in's refusal", 500, R"({"success":false,"message":"Database error"})", "Error", "Database error" },
        { "not found", 404, "<html>Not Found</html>", "Parse Error", kParseMessage },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty log, a fresh handler and only its own scripted reply, so
        // replies and alerts from the previous case cannot leak in.
        log = {};
        makeHandler(true);
        fake->clearRepliesToCommand("get_thread");
        fake->replyToCommand("get_thread", cqtest::FakeReply::text(c.body, "text/html", c.status));
        sendGetThread();
        runLoop();
        ASSERT_NE(topAlert(), nullptr);
        EXPECT_EQ(topAlert()->title(), c.title);
        EXPECT_EQ(topAlert()->message(), c.message);
        EXPECT_EQ(fake->requestsFor("get_thread").size(), 1u) << "a failed server is not asked again by itself";
        // The alert is dismissed and the request log cleared, so the next case's topAlert and
        // request counts start from nothing.
        topAlert()->pressButtonWithTitle("OK");
        runLoop();
        fake->clearRequests();
    }
}

TEST_F(ReplyHandling, StoresAdsOnlyForScreensThatAskAndOnlyWhenPresent)
{
    makeHandler(true);
    fake->replyToCommand("get_thread", cqtest::FakeReply::json(R"({"success":true,"ads":5})"));
    sendGetThread();
    runLoop();
    EXPECT_EQ(hub().showAds(), 5);

    fake->replyToCommand("get_thread", cqtest::FakeReply::json(R"({"success":true,"ads":null})"));
    sendGetThread();
    runLoop();
    // A null "ads" leaves the value stored from the earlier reply unchanged.
    EXPECT_EQ(hub().showAds(), 5);

    const std::size_t countsBefore = counts.size();
    ReplyHandler::Handling quiet;
    quiet.success = [](CQFormDataRequest&, const kit::Value&) { };
    // This handler sets only success; storesAds and postsCounts stay unset, so neither the ads nor
    // the counts in this reply may reach the hub.
    handler.emplace(std::move(quiet));
    fake->replyToCommand("get_thread", cqtest::FakeReply::json(R"({"success":true,"ads":2,"pm_notices":1})"));
    sendGetThread();
    runLoop();
    EXPECT_EQ(hub().showAds(), 5);
    EXPECT_EQ(counts.size(), countsBefore);
}

TEST_F(ReplyHandling, RepeatsOnceAfterAConnectionFailureWithTheSameTagAndFields)
{
    makeHandler(true);
    // Holding keeps each sent request waiting until it is released, so the test can look at the
    // handler between the failure and the repeat.
    fake->setHolding(true);
    fake->replyToCommand("get_thread", cqtest::FakeReply::connectionFailure());
    fake->replyToCommand("get_thread", cqtest::FakeReply::json(R"({"success":true})"));
    auto first = sendGetThread(9);
    runLoop();
    // Releasing the first request delivers the connection failure; the repeat it triggers is held
    // in its turn.
    fake->releaseHeld();
    runLoop();

    ASSERT_EQ(fake->requests().size(), 2u);
    EXPECT_EQ(fake->requests()[1].fields, fake->requests()[0].fields);
    EXPECT_EQ(fake->requests()[1].url, fake->requests()[0].url);
    ASSERT_EQ(handler->running().size(), 1u);
    auto repeat = handler->running()[0];
    // The repeat is a new request object carrying an error count of 1, and the screen's loading
    // indicator stays up while it runs.
    EXPECT_NE(repeat, first);
    EXPECT_EQ(repeat->errorCount(), 1);
    EXPECT_EQ(log.loadingHidden, 0);

    fake->releaseHeld();
    runLoop();
    EXPECT_EQ(log.calls, std::vector<std::string> { "success" });
    // The success callback gets mode 9, taken from the original send, so a repeat keeps its
    // request's mode.
    EXPECT_EQ(log.modes, std::vector<int> { 9 });
    EXPECT_EQ(topAlert(), nullptr);
    EXPECT_TRUE(handler->running().empty());
}

struct FailureCase {
    const char* name;
    std::vector<cqtest::FakeReply> script;
    // The number of requests expected on the wire. A script entry is consumed for each attempt.
    std::size_t attempts;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureTable : public ReplyHandling, public testing::WithParamInterface<FailureCase> { };

// A connection failure is repeated once, so two failures make two attempts, and the message uses
// the last failure's text, or a stock text when that is empty. Time-outs run to three attempts. A
// failure after the request reached the server is not repeated at all.
const FailureCase failureCases[] = {
    { "TwoConnectionFailuresShowTheUnderlyingText",
        { cqtest::FakeReply::connectionFailure("Could not connect."), cqtest::FakeReply::connectionFailure("Host is down.") },
        2, "Connection error: Host is down." },
    { "SecondFailureWithoutUnderlyingTextShowsItsOwnText",
        { cqtest::FakeReply::connectionFailure(""), cqtest::FakeReply::connectionFailure("") },
        2, "Connection error: A connection failure occurred" },
    { "ThreeTimeOutsAreNotRepeated",
        { cqtest::FakeReply::timeOut(), cqtest::FakeReply::timeOut(), cqtest::FakeReply::timeOut() },
        3, "Connection error: The request timed out" },
    { "AFailureAfterTheRequestReachedTheServerIsNotRepeated",
        { cqtest::FakeReply::connectionFailure("Connection reset by peer", true) },
        1, "Connection error: Connection reset by peer" },
};

TEST_P(FailureTable, ShowsTheConnectionErrorOnce)
{
    const FailureCase& c = GetParam();
    makeHandler(true);
    for (const auto& step : c.script) {
        fake->replyToCommand("get_thread", step);
    }
    sendGetThread();
    runLoop();

    EXPECT_EQ(fake->requestsFor("get_thread").size(), c.attempts);
    EXPECT_TRUE(handler->running().empty());
    // However many attempts the script takes, the screen sees one hideLoading, one
    // afterConnectionErrorAlert and one alert with a single OK button.
    EXPECT_EQ(log.loadingHidden, 1);
    EXPECT_EQ(log.calls, std::vector<std::string> { "connection error" });
    auto alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string> { "OK" });
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureTable, testing::ValuesIn(failureCases),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(ReplyHandling, ARepeatNeverReachesAReleasedScreen)
{
    makeHandler(true);
    fake->setHolding(true);
    fake->replyToCommand("get_thread", cqtest::FakeReply::connectionFailure());
    fake->replyToCommand("get_thread", cqtest::FakeReply::json(R"({"success":true})"));
    sendGetThread();
    runLoop();
    fake->releaseHeld();
    runLoop();
    ASSERT_EQ(fake->pendingCount(), 1u);

    // Releasing the handler while the repeat is pending cancels it, so releaseAllHeld finds
    // nothing left to deliver, and no callback, alert or network indicator outlives the screen.
    handler.reset();
    EXPECT_EQ(fake->cancelledCount(), 1u);
    EXPECT_EQ(fake->releaseAllHeld(), 0u);
    runLoop();
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(topAlert(), nullptr);
    EXPECT_FALSE(kit::Application::shared().isNetworkActivityIndicatorVisible());
}

TEST_F(ReplyHandling, AScreenReleasedByItsOwnHandlerStopsTheRest)
{
    ReplyHandler::Handling h;
    h.postsCounts = true;
    h.success = [this](CQFormDataRequest&, const kit::Value&) { log.calls.push_back("success"); };
    handler.emplace(std::move(h));
    // The shell pops the screen when it hears the counts.
    auto token = kit::NotificationCenter::defaultCenter().addObserver("setCounts", [this](const kit::Notification&) { handler.reset(); });
    fake->replyToCommand("get_thread", cqtest::FakeReply::json(R"({"success":true,"pm_notices":1})"));
    sendGetThread();
    runLoop();
    EXPECT_FALSE(handler.has_value());
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(ReplyHandling, TellsTheScreensAlertDelegateWhenItsAlertsGoAway)
{
    makeHandler(false);
    auto listener = std::make_shared<AlertListener>();
    // Both alerts below go to this delegate when dismissed: first the failure's "Error", then the
    // parse error from the unreadable login reply. Each time OK is button 0.
    handler->handling().alertDelegate = listener;
    fake->replyToCommand("get_thread", cqtest::FakeReply::json(R"({"success":false,"message":"No"})"));
    fake->replyToCommand("login", cqtest::FakeReply::text("garbage"));
    sendGetThread();
    runLoop();
    ASSERT_TRUE(topAlert()->pressButtonWithTitle("OK"));
    EXPECT_EQ(listener->dismissedWith, std::vector<int> { 0 });

    handler->send(kForumRequestURL, 0, { { "cmd", "login" } });
    runLoop();
    ASSERT_TRUE(topAlert()->pressButtonWithTitle("OK"));
    EXPECT_EQ(listener->dismissedWith, (std::vector<int> { 0, 0 }));
}

TEST_F(ReplyHandling, CancelsEveryRunningRequestWhenReleased)
{
    makeHandler(true);
    fake->setHolding(true);
    fake->setDefaultReply(cqtest::FakeReply::json(R"({"success":true})"));
    sendGetThread(1);
    sendGetThread(2);
    runLoop();
    // isRunning is asked by mode: modes 1 and 2 are in flight, while 3 was never sent.
    EXPECT_TRUE(handler->isRunning(1));
    EXPECT_TRUE(handler->isRunning(2));
    EXPECT_FALSE(handler->isRunning(3));

    handler.reset();
    EXPECT_EQ(fake->cancelledCount(), 2u);
    EXPECT_FALSE(kit::Application::shared().isNetworkActivityIndicatorVisible());
}

// ---- Commands in flight and lists ------------------------------------------

class CommandRules : public ReplyHandling {
protected:
    // Every fixture here starts with a full handler and a holding transport, so commands stay in
    // flight until the test releases them.
    void SetUp() override
    {
        ReplyHandling::SetUp();
        makeHandler(true);
        fake->setHolding(true);
    }

    // A Command is made of its name, its target and the list it shows in; an empty list name means
    // no list shows it. Mode 4 makes the request recognisable in callbacks.
    std::shared_ptr<CQFormDataRequest> deletePM(ReplyHandler& on, int pm, const char* showsIn = "pms")
    {
        return on.sendCommand({ "delete_pm", std::to_string(pm), showsIn }, kForumRequestURL, 4,
            { { "cmd", "delete_pm" }, { "pm", pm } });
    }
    std::shared_ptr<CQFormDataRequest> loadPMs(int page = 1)
    {
        // Sent as the list named "pms", with mode 2 and the page number, so that list's state is
        // tracked under that name.
        return handler->sendList("pms", kForumRequestURL, 2, { { "cmd", "get_pms" }, { "page", page } });
    }
    std::size_t sent(const std::string& cmd) const { return fake->requestsFor(cmd).size(); }
    // The short status messages announced by the application, which report sends refused while a
    // command is out.
    static const std::vector<std::string>& said() { return kit::Application::shared().announcements(); }
};

TEST_F(CommandRules, ACommandForATargetGoesOnceWhileOutFromAnyScreen)
{
    fake->replyToCommand("delete_pm", cqtest::FakeReply::json(R"({"success":false,"message":"No such message."})"));
    ASSERT_TRUE(deletePM(*handler, 5, ""));
    // The same command and target is refused while out, even from another handler; a refused send
    // returns null, announces "already sending..." and is never sent.
    EXPECT_FALSE(deletePM(*handler, 5, ""));
    ReplyHandler other(ReplyHandler::Handling {});
    EXPECT_FALSE(deletePM(other, 5, "")) << "another screen showing the same message";
    EXPECT_TRUE(deletePM(other, 6, "")) << "another message";
    EXPECT_EQ(sent("delete_pm"), 2u);
    EXPECT_EQ(said(), (std::vector<std::string> { "already sending...", "already sending..." }));

    // A refusal ends it: the user may try again.
    fake->releaseAllHeld();
    runLoop();
    ASSERT_TRUE(topAlert());
    topAlert()->pressButtonWithTitle("OK");
    // After the refusal, and once its alert is closed, the target is free again and the third send
    // goes out.
    EXPECT_TRUE(deletePM(*handler, 5, ""));
    EXPECT_EQ(sent("delete_pm"), 3u);
}

TEST_F(CommandRules, ARemovalStaysOutUntilAListAskedForAfterItsReplyArrives)
{
    fake->replyToCommand("delete_pm", cqtest::FakeReply::json(R"({"success":true})"));
    fake->replyToCommand("get_pms", cqtest::FakeReply::json(R"({"success":true,"data":{"pms":[]}})"));
    // This list is asked for before the delete's reply arrives, so it cannot count as showing the
    // removal.
    loadPMs();
    ASSERT_TRUE(deletePM(*handler, 5));
    // The list asked for before the delete's reply may still hold the row.
    fake->releaseAllHeld();
    runLoop();
    // After both replies the delete is still out, because the only list received was asked for too
    // early.
    EXPECT_FALSE(deletePM(*handler, 5));

    loadPMs();
    EXPECT_FALSE(deletePM(*handler, 5)) << "the list that drops the row is still on its way";
    fake->releaseAllHeld();
    runLoop();
    // The list asked for after the reply has now arrived, so the target is free, and this second
    // delete goes out.
    EXPECT_TRUE(deletePM(*handler, 5));
    EXPECT_EQ(sent("delete_pm"), 2u);

    // A screen that goes lets go of what it waited for.
    fake->releaseAllHeld();
    runLoop();
    // Releasing the handler gives up what it was waiting for, so another screen can send the same
    // delete at once.
    handler.reset();
    ReplyHandler other(ReplyHandler::Handling {});
    EXPECT_TRUE(deletePM(other, 5));
}

TEST_F(CommandRules, ACommandWhoseScreenWentRunsToItsEndAndStaysOutMeanwhile)
{
    // The forum may have it already: a screen opened again must not send
    // it a second time (a like again would take the first back).
    struct Case {
        const char* name;
        cqtest::FakeReply reply;
        // What the status line says when it ends, or "" for nothing.
        const char* said;
    };
    const Case cases[] = {
        { "taken", cqtest::FakeReply::json(R"({"success":true})"), "" },
        { "refused", cqtest::FakeReply::json(R"({"success":false,"message":"No such message."})"), "No such message." },
        { "unreadable", cqtest::FakeReply::text("<html>"), "Parse Error" },
        { "dropped", cqtest::FakeReply::connectionFailure("Connection reset by peer", true),
            "No answer came from the forum: it may have done it." },
        { "dropped before it went", cqtest::FakeReply::connectionFailure("Connection refused", false),
            "Connection error: Connection refused" },
        { "server failed", cqtest::FakeReply::text("<html>Internal Server Error</html>", "text/html", 500),
            "The server had an error (HTTP 500). It may have been done: look before you send it again." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake->clearRepliesToCommand("delete_pm");
        fake->replyToCommand("delete_pm", c.reply);
        makeHandler(true);
        ASSERT_TRUE(deletePM(*handler, 5));
        // Releasing the screen must cancel nothing here: the command keeps running without it.
        const auto cancelled = fake->cancelledCount();
        handler.reset();
        EXPECT_EQ(fake->cancelledCount(), cancelled);

        ReplyHandler again(ReplyHandler::Handling {});
        // While it runs, a screen opened again cannot send the same command.
        EXPECT_FALSE(deletePM(again, 5));
        const auto before = said().size();
        fake->releaseAllHeld();
        runLoop();
        EXPECT_FALSE(topAlert()) << "no screen is there to take an alert";
        const std::vector<std::string> after(said().begin() + static_cast<std::ptrdiff_t>(before), said().end());
        // With no screen to alert, the outcome goes only to the status line. A refusal before the
        // request went out reads as a plain connection error; a drop after it went, or a server
        // error, says the forum may have done it.
        EXPECT_EQ(after, *c.said ? std::vector<std::string> { c.said } : std::vector<std::string> {});
        EXPECT_TRUE(deletePM(again, 5)) << "it ended";
        // One send from the released screen and one from the screen opened again, after the first
        // ended: two in all.
        EXPECT_EQ(sent("delete_pm"), 2u);
        // Until nothing is held: a request that reached nothing is repeated
        // once, and the repeat is held in its turn.
        while (fake->releaseAllHeld() > 0)
            runLoop();
        while (topAlert())
            topAlert()->pressButtonWithTitle("OK");
        fake->clearRequests();
    }
}

TEST_F(CommandRules, ACommandNobodyWatchesHoldsItsTargetUntilItEndsHoweverItEnds)
{
    // The push account's sign-in from the hub: nobody reads its reply, but
    // the settings screen must not sign the account in or out meanwhile.
    const ReplyHandler::Command account { "push", "push account" };
    // Sends through the static sendUnwatched, with no screen and no callbacks, under the same
    // command as `account`.
    auto unwatched = [] {
        auto request = kit::FormRequest::create(kForumRequestURL);
        request->setPostValue("cmd", "push");
        return ReplyHandler::sendUnwatched({ "push", "push account" }, request);
    };
    const cqtest::FakeReply endings[] = {
        cqtest::FakeReply::json(R"({"success":true})"),
        cqtest::FakeReply::json(R"({"success":false,"message":"Wrong password."})"),
        cqtest::FakeReply::text("<html>"),
        cqtest::FakeReply::connectionFailure("Connection reset by peer", true),
        cqtest::FakeReply::text("<html>Internal Server Error</html>", "text/html", 500),
    };
    for (const auto& ending : endings) {
        fake->clearRepliesToCommand("push");
        fake->replyToCommand("push", ending);
        ASSERT_TRUE(unwatched());
        // A second unwatched send and a send from a screen with the same command are both refused
        // while the first is out.
        EXPECT_FALSE(unwatched()) << "one at a time";
        EXPECT_FALSE(handler->sendCommand(account, kForumRequestURL, 9, { { "cmd", "push" } }));
        EXPECT_EQ(said().back(), "already sending...");
        fake->releaseAllHeld();
        runLoop();
        EXPECT_FALSE(topAlert()) << "nobody asked to hear of it";
        // Whichever way each ending goes, the command is no longer out afterwards, so the next
        // pass can send it again.
        EXPECT_FALSE(ReplyHandler::isOut(account));
    }
    // One send per ending: the refused sends never reached the transport.
    EXPECT_EQ(sent("push"), std::size(endings));
}

TEST_F(CommandRules, ACommandWaitsInOneLongAttemptWhileReadsAndSignInsKeepTheirRetries)
{
    auto command = deletePM(*handler, 5);
    auto list = loadPMs();
    auto signIn = handler->sendCommand(ReplyHandler::signInCommand(), kForumRequestURL, 9, { { "cmd", "login" } });
    ASSERT_TRUE(command && list && signIn);
    // A command waits once, for kCommandTimeout, and is never retried after a time-out. A list
    // keeps a 10-second wait with two retries, and a sign-in also waits 10 seconds.
    EXPECT_EQ(command->timeOutSeconds(), ReplyHandler::kCommandTimeout);
    EXPECT_EQ(command->numberOfTimesToRetryOnTimeout(), 0);
    EXPECT_EQ(list->timeOutSeconds(), 10.0);
    EXPECT_EQ(list->numberOfTimesToRetryOnTimeout(), 2);
    EXPECT_EQ(signIn->timeOutSeconds(), 10.0);

    // An upload keeps its longer wait.
    auto upload = CQFormDataRequest::requestWithURL(kForumRequestURL);
    upload->setTimeOutSeconds(120);
    // A request given its own 120-second wait is sent as is; sendCommand does not shorten it.
    ASSERT_TRUE(handler->sendCommand({ "upload_photo", "7" }, upload));
    EXPECT_EQ(upload->timeOutSeconds(), 120.0);

    // A screen that goes drops its sign-in, and lets its other commands run.
    const auto cancelled = fake->cancelledCount();
    handler.reset();
    // Releasing the screen cancels the sign-in and the list, but leaves the delete and the upload
    // running.
    EXPECT_EQ(fake->cancelledCount(), cancelled + 2) << "the sign-in and the list";
}

// A handler as a screen with a list that shows its commands sets it up.
class MaybeDone : public CommandRules {
protected:
    void SetUp() override
    {
        CommandRules::SetUp();
        // The handler from CommandRules is replaced with one shaped like a screen that shows a
        // list.
        handler.reset();
        ReplyHandler::Handling h;
        h.hideLoading = [this] { ++log.loadingHidden; };
        h.success = [this](CQFormDataRequest& request, const kit::Value&) { log.modes.push_back(request.mode()); };
        // Logs which list is asked for, and for which command, then really loads the list, so that
        // the reload goes out through the fake transport.
        h.reloadList = [this](const std::string& list, const std::string& command) {
            log.calls.push_back("reload " + list + " for " + command);
            loadPMs();
        };
        h.afterUnknownOutcome = [this](CQFormDataRequest&) { log.calls.push_back("control back"); };
        handler.emplace(std::move(h));
        // Every "get_pms" in these tests succeeds unless a case scripts otherwise.
        fake->replyToCommand("get_pms", cqtest::FakeReply::json(R"({"success":true})"));
    }
    void releaseAll()
    {
        fake->releaseAllHeld();
        runLoop();
    }
};

TEST_F(MaybeDone, ACommandNotAnsweredAfterItWentIsNeitherDoneNorFailedUntilItsListShowsIt)
{
    struct Case {
        const char* name;
        cqtest::FakeReply reply;
        // The list loaded again fails: the control comes back all the same.
        bool listFails;
    };
    const Case cases[] = {
        { "no answer in time", cqtest::FakeReply::timeOut(true), false },
        { "dropped after it went", cqtest::FakeReply::connectionFailure("Empty reply from server", true), false },
        { "no answer, and the list fails", cqtest::FakeReply::timeOut(true), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake->clearRepliesToCommand("delete_pm");
        fake->replyToCommand("delete_pm", c.reply);
        fake->clearRepliesToCommand("get_pms");
        fake->replyToCommand("get_pms",
            c.listFails ? cqtest::FakeReply::connectionFailure("Could not connect", true) : cqtest::FakeReply::json(R"({"success":true})"));
        log = {};
        // Each case sends the delete through a handler that lasts across cases. This works only
        // because the previous case ended with the target no longer out.
        ASSERT_TRUE(deletePM(*handler, 5));
        releaseAll(); // the command's failure; the list it asks for is held
        // A request with no answer after it reached the forum is not repeated, unlike an earlier
        // connection failure.
        EXPECT_EQ(sent("delete_pm"), 1u) << "never sent again by itself";
        ASSERT_TRUE(topAlert());
        EXPECT_EQ(topAlert()->title(), "No Answer");
        EXPECT_EQ(topAlert()->message(), "No answer came from the forum: it may have done it. Loading it again to show what it did.");
        topAlert()->pressButtonWithTitle("OK");
        // By the time OK is pressed, the list has been asked for again, to show what the forum
        // did.
        EXPECT_EQ(log.calls, std::vector<std::string> { "reload pms for delete_pm" });
        EXPECT_FALSE(deletePM(*handler, 5)) << "out until the list shows what the forum did";

        releaseAll();
        releaseAll(); // the list's one repeat after a failed connection
        if (c.listFails) {
            ASSERT_TRUE(topAlert());
            EXPECT_NE(topAlert()->message().find(". Whether the forum did what you sent could not be checked: look before you send it again"),
                std::string::npos)
                << topAlert()->message() << ": a failed list must not read as a failed command";
        }
        while (topAlert())
            topAlert()->pressButtonWithTitle("OK");
        // The control comes back after the reloaded list ends, whether that list succeeded or
        // failed.
        EXPECT_EQ(log.calls, (std::vector<std::string> { "reload pms for delete_pm", "control back" }));
        EXPECT_FALSE(ReplyHandler::isOut({ "delete_pm", "5" }));
        fake->clearRequests();
    }
}

TEST_F(MaybeDone, ACommandNoListShowsSaysSoAndGivesTheControlBackAtOnce)
{
    fake->replyToCommand("report", cqtest::FakeReply::timeOut(true));
    ASSERT_TRUE(handler->sendCommand({ "report", "post 3" }, kForumRequestURL, 6, { { "cmd", "report" } }));
    releaseAll();
    ASSERT_TRUE(topAlert());
    // With no list to check against, the alert asks the user to look, the control comes back at
    // once and the target is freed.
    EXPECT_EQ(topAlert()->message(), "No answer came from the forum: it may have done it. Look before you send it again.");
    EXPECT_EQ(log.calls, std::vector<std::string> { "control back" });
    EXPECT_FALSE(ReplyHandler::isOut({ "report", "post 3" }));

    // A time-out before anything reached the forum is a plain failure.
    topAlert()->pressButtonWithTitle("OK");
    fake->clearRepliesToCommand("report");
    // The false argument makes the time-out happen before the request reached the forum, so it
    // counts as a plain failure with an "Error" alert.
    fake->replyToCommand("report", cqtest::FakeReply::timeOut(false));
    ASSERT_TRUE(handler->sendCommand({ "report", "post 3" }, kForumRequestURL, 6, { { "cmd", "report" } }));
    releaseAll();
    ASSERT_TRUE(topAlert());
    EXPECT_EQ(topAlert()->title(), "Error");
}

TEST_F(MaybeDone, AScreenThatShowsTheListOfACommandWhoseScreenWentLoadsItWhenItEnds)
{
    struct Case {
        const char* name;
        cqtest::FakeReply reply;
        bool reloads;
    };
    const Case cases[] = {
        { "done", cqtest::FakeReply::json(R"({"success":true})"), true },
        { "perhaps done", cqtest::FakeReply::timeOut(true), true },
        { "refused", cqtest::FakeReply::json(R"({"success":false,"message":"No."})"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake->clearRepliesToCommand("delete_pm");
        fake->replyToCommand("delete_pm", c.reply);
        log = {};
        {
            // The sending screen is released at the end of this block; the command keeps running
            // without it.
            ReplyHandler left(ReplyHandler::Handling {});
            ASSERT_TRUE(deletePM(left, 5));
        }
        // The screen opened again shows the list while the command is out.
        loadPMs();
        EXPECT_TRUE(cq::CommandsInFlight::shared().isOutIn("pms"));
        // Only the first held task, the command, is released; the list stays held.
        fake->releaseTask(fake->heldTasks().front()); // the command ends
        runLoop();
        EXPECT_EQ(log.calls, c.reloads ? std::vector<std::string> { "reload pms for delete_pm" } : std::vector<std::string> {});
        // After a command that was done, or perhaps done, the target stays out until the reloaded
        // list arrives. After a refusal it is free at once, and this send goes out.
        EXPECT_EQ(deletePM(*handler, 5) != nullptr, !c.reloads) << "out until the list loaded again shows it";
        releaseAll();
        EXPECT_FALSE(ReplyHandler::isOut({ "delete_pm", "5" }));
        while (topAlert())
            topAlert()->pressButtonWithTitle("OK");
        fake->clearRequests();
    }
}

TEST_F(CommandRules, AListWantsOnlyItsNewestReplyAndAPageIsAddedOnceAtATime)
{
    fake->replyToCommand("get_pms", cqtest::FakeReply::json(R"({"success":true})"));
    loadPMs(1);
    loadPMs(2);
    // isLoading is asked by list name; "folders" was never asked for.
    EXPECT_TRUE(handler->isLoading("pms"));
    EXPECT_FALSE(handler->isLoading("folders"));
    auto more = CQFormDataRequest::requestWithURL(kForumRequestURL);
    more->setPostValue("cmd", "get_pms");
    // A next page is refused while its list is loading; the refusal announces "loading more..."
    // and nothing is sent.
    EXPECT_FALSE(handler->sendMore("pms", more));
    EXPECT_EQ(said(), std::vector<std::string> { "loading more..." });

    fake->releaseAllHeld();
    runLoop();
    ASSERT_EQ(log.calls.size(), 1u);
    // Only the newest load reaches the screen: the older one is cancelled and one success is
    // logged. With nothing running, the next page is accepted.
    EXPECT_EQ(fake->cancelledCount(), 1u);
    EXPECT_EQ(handler->running().size(), 0u);
    EXPECT_TRUE(handler->sendMore("pms", more));
}

}
