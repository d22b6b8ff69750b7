/*
 * Checks what CQFormDataRequest puts on the wire and how it reports its life: the fixed cqp and
 * cqv fields lead the body, a key set again moves to the end, values become text, and a value with
 * no text removes its key. Other tests cover the network activity count across overlapping
 * requests, saving cookies before the delegate hears, refusing malformed addresses, synchronous
 * sends and copying a request to repeat it. A loopback test uses a real server that drops its
 * connection to check that a sign-in reaches it only once, and a last test lists which posts count
 * as reads only.
 */
#include "RequestFixture.h"

#include "core/ReplyHandler.h"
#include "kit/base/Bundle.h"
#include "kit/net/CookieJar.h"
#include "kit/net/FormBody.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/AlertView.h"
#include "support/RawTcpServer.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using cq::CQFormDataRequest;
using Fields = std::vector<kit::FormField>;

class FormDataRequest : public RequestFixture {
protected:
    // Sends the request and answers what reached the transport.
    cqtest::FakeRequest sent(const std::shared_ptr<CQFormDataRequest>& request)
    {
        // A default reply answers whatever command the request carries, and a missing request
        // yields an empty FakeRequest so the test fails on its expectations instead of reading
        // past the end.
        fake->setDefaultReply(cqtest::FakeReply::json(R"({"success":true})"));
        request->startAsynchronous();
        runLoop();
        EXPECT_EQ(fake->requests().size(), 1u);
        return fake->requests().empty() ? cqtest::FakeRequest {} : fake->requests().back();
    }

    // The cqv field carries the main bundle's short version.
    std::string version() const { return kit::Bundle::main().shortVersion(); }
};

TEST_F(FormDataRequest, PostsTheFixedFieldsFirstAndReplacedKeysAtTheEnd)
{
    auto request = CQFormDataRequest::requestWithURL(kForumRequestURL);
    request->setPostValue("cmd", "get_thread");
    request->setPostValue("page", 1);
    request->setPostValue("threadid", 12);
    request->setPostValue("signature", true);
    // Setting page again drops the first entry and appends the new one, so page comes after
    // signature; 12 becomes "12" and true becomes "1".
    request->setPostValue("page", 3);

    const cqtest::FakeRequest wire = sent(request);
    const Fields expected { { "cqp", "ip" }, { "cqv", version() }, { "cmd", "get_thread" }, { "threadid", "12" },
        { "signature", "1" }, { "page", "3" } };
    EXPECT_EQ(wire.fields, expected);
    EXPECT_EQ(kit::FormBody::urlEncoded(wire.fields).bytes(),
        "cqp=ip&cqv=" + kit::FormBody::escape(version()) + "&cmd=get_thread&threadid=12&signature=1&page=3");
    EXPECT_EQ(wire.url, kForumRequestURL);
    // The default timeout is 10 seconds with 2 retries on timeout.
    EXPECT_EQ(wire.timeoutSeconds, 10.0);
    EXPECT_EQ(request->numberOfTimesToRetryOnTimeout(), 2);
}

TEST_F(FormDataRequest, WritesEachKindOfValueAsItsTextForm)
{
    // Bytes are written as lower-case hex inside angle brackets, with a space after each four
    // bytes; no bytes give "<>".
    const kit::Bytes token { 0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71, 0x82, 0x93 };
    struct Case {
        kit::Value value;
        std::optional<std::string> text;
    } cases[] = {
        { "plain text & more", "plain text & more" },
        { "", "" },
        { 42, "42" },
        { -7L, "-7" },
        { true, "1" },
        { false, "0" },
        { 1.5, "1.5" },
        { kit::Value(token), "<0a1b2c3d 4e5f6071 8293>" },
        { kit::Value(kit::Bytes {}), "<>" },
        { kit::Value(), std::nullopt },
        { kit::Value::null(), std::nullopt },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CQFormDataRequest::postValueText(c.value), c.text) << c.value.toJson();
    }
}

TEST_F(FormDataRequest, ANilValueRemovesTheKeyAndPostsNothing)
{
    auto request = CQFormDataRequest::requestWithURL(kForumRequestURL);
    request->setPostValue("postid", "x");
    request->setPostValue("postid", kit::Value());
    EXPECT_EQ(request->getPostValueForKey("postid"), std::nullopt);
    // Only the two fixed fields are left to post.
    EXPECT_EQ(sent(request).keys(), (std::vector<std::string> { "cqp", "cqv" }));
}

TEST_F(FormDataRequest, ReadsBackTheFirstValuePostedUnderAKey)
{
    auto request = CQFormDataRequest::requestWithURL(kForumRequestURL);
    request->setPostValue("perpage", 25);
    EXPECT_EQ(request->getPostValueForKey("perpage"), "25");
    // The fixed fields are readable like any other key; an unset key gives nullopt.
    EXPECT_EQ(request->getPostValueForKey("cqp"), "ip");
    EXPECT_EQ(request->getPostValueForKey("page"), std::nullopt);
}

TEST_F(FormDataRequest, KeepsTheIndicatorOnUntilTheLastRunningRequestEnds)
{
    // Holding keeps both requests in flight so the activity count reaches 2; releasing one leaves
    // the indicator on and only the second turns it off.
    fake->setHolding(true);
    fake->setDefaultReply(cqtest::FakeReply::json(R"({"success":true})"));
    auto first = CQFormDataRequest::requestWithURL(kForumRequestURL);
    auto second = CQFormDataRequest::requestWithURL(kForumRequestURL);
    first->startAsynchronous();
    second->startAsynchronous();
    runLoop();
    EXPECT_EQ(kit::Application::shared().networkActivityCount(), 2);

    fake->releaseHeld(1);
    runLoop();
    EXPECT_TRUE(kit::Application::shared().isNetworkActivityIndicatorVisible());

    fake->releaseHeld(1);
    runLoop();
    EXPECT_FALSE(kit::Application::shared().isNetworkActivityIndicatorVisible());
}

TEST_F(FormDataRequest, SavesTheCookieJarBeforeTheDelegateHearsOfTheEnd)
{
    ASSERT_TRUE(kit::HttpClient::shared().cookieJar().addCookie(kit::Value(kit::Dictionary {
        { "Name", "bbsessionhash" }, { "Value", "abc" }, { "Domain", "forum.example.com" }, { "Path", "/" } })));
    // Records how many cookies the data manager has saved at the moment the delegate is told; 1
    // shows the jar was saved first.
    struct SeesCookies : RecordingDelegate {
        void requestFinished(const std::shared_ptr<kit::FormRequest>& request) override
        {
            savedWhenTold = cq::DataManager::sharedDataManager().pCookies()["cookies"].size();
            RecordingDelegate::requestFinished(request);
        }
        std::size_t savedWhenTold = 0;
    };
    auto delegate = std::make_shared<SeesCookies>();
    auto request = CQFormDataRequest::requestWithURL(kForumRequestURL);
    request->setDelegate(delegate);
    sent(request);
    ASSERT_EQ(delegate->finished.size(), 1u);
    EXPECT_EQ(delegate->savedWhenTold, 1u);
    EXPECT_FALSE(kit::Application::shared().isNetworkActivityIndicatorVisible());
}

TEST_F(FormDataRequest, RefusesToSendWithoutAnAddressAndTellsTheDelegate)
{
    // An empty address, one starting with "(null)", one with no scheme or host, and one with a
    // scheme but an empty host all fail with InvalidRequest before the transport sees anything.
    for (const char* address : { "", "(null)/colloquo/request.php", "/colloquo/request.php", "https:///colloquo/request.php" }) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto request = CQFormDataRequest::requestWithURL(address);
        request->setDelegate(delegate);
        request->startAsynchronous();
        runLoop();
        EXPECT_TRUE(fake->requests().empty()) << address;
        ASSERT_EQ(delegate->failed.size(), 1u) << address;
        EXPECT_EQ(request->error()->code, kit::HttpErrorCode::InvalidRequest);
        EXPECT_FALSE(kit::Application::shared().isNetworkActivityIndicatorVisible());

        // The blocking path refuses the same addresses and ends in the Failed state.
        auto blocking = CQFormDataRequest::requestWithURL(address);
        blocking->startSynchronous();
        EXPECT_EQ(blocking->state(), kit::FormRequest::State::Failed) << address;
        EXPECT_TRUE(fake->requests().empty()) << address;
    }
}

TEST_F(FormDataRequest, SendsSynchronouslyAndTellsTheDelegateBeforeReturning)
{
    fake->replyToCommand("delete_attachment", cqtest::FakeReply::json(R"({"success":true})"));
    auto delegate = std::make_shared<RecordingDelegate>();
    auto request = CQFormDataRequest::requestWithURL(kForumRequestURL);
    request->setPostValue("cmd", "delete_attachment");
    request->setDelegate(delegate);
    // The delegate has heard of the end before startSynchronous returns, and the transport records
    // the send as synchronous.
    request->startSynchronous();
    EXPECT_EQ(delegate->finished.size(), 1u);
    ASSERT_EQ(fake->requests().size(), 1u);
    EXPECT_TRUE(fake->requests()[0].synchronous);
    EXPECT_EQ(fake->requests()[0].keys(), (std::vector<std::string> { "cqp", "cqv", "cmd" }));
    EXPECT_FALSE(kit::Application::shared().isNetworkActivityIndicatorVisible());
}

TEST_F(FormDataRequest, RepeatsTheWholeExchange)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto request = CQFormDataRequest::requestWithURL(kForumRequestURL);
    request->setPostValue("cmd", "upload_attachment");
    request->addData("attachment", "photo.jpg", "", kit::Bytes { 1, 2, 3 });
    request->setTimeOutSeconds(120);
    request->setMode(4);
    request->setErrorCount(1);
    request->setDelegate(delegate);

    // The repeat is a new request that copies the address, fields, files, timeout, mode, error
    // count and delegate, and starts again in the Ready state.
    auto again = request->repeatRequest();
    EXPECT_NE(again, request);
    EXPECT_EQ(again->url(), request->url());
    EXPECT_EQ(again->postData(), request->postData());
    EXPECT_EQ(again->files(), request->files());
    EXPECT_EQ(again->timeOutSeconds(), 120);
    EXPECT_EQ(again->mode(), 4);
    EXPECT_EQ(again->errorCount(), 1);
    EXPECT_EQ(again->delegate(), delegate);
    EXPECT_EQ(again->state(), kit::FormRequest::State::Ready);
}

}

// Over real HTTP: the transfer library sends a request again by itself when a
// reused connection dies before the reply begins.
class FormDataRequestOnLoopback : public HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        // A key window gives the failure alert somewhere to show, so topAlert can be read.
        kit::Window::shared()->makeKeyAndVisible();
    }
};

TEST_F(FormDataRequestOnLoopback, ASignInOnAConnectionTheServerDropsReachesItOnceAndTheUserSeesTheError)
{
    // This server answers the first request and drops the connection when the next one comes over
    // it.
    cqtest::RawTcpServer server(cqtest::RawTcpServer::Mode::AnswerFirstThenDrop);
    int successes = 0;
    cq::ReplyHandler::Handling handling;
    handling.success = [&](CQFormDataRequest&, const kit::Value&) { ++successes; };
    cq::ReplyHandler handler(std::move(handling));
    auto& loop = kit::RunLoop::main();

    // A read leaves its connection open for the next request.
    handler.send(server.url(), 1, { { "cmd", "get_forum" } });
    // Each wait gives up after 10 time units, so a hang fails the test instead of blocking it.
    ASSERT_TRUE(loop.runUntil([&] { return successes == 1; }, 10));
    handler.send(server.url(), 2, { { "cmd", "login" }, { "username", "ann" }, { "password", "secret" } });
    ASSERT_TRUE(loop.runUntil([&] { return kit::Window::shared()->topAlert() != nullptr; }, 10));

    int signIns = 0;
    for (const auto& request : server.captured())
        signIns += request.find("name=\"cmd\"\r\n\r\nlogin") != std::string::npos || request.find("cmd=login") != std::string::npos;
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(kit::Window::shared()->topAlert()->title(), "Error");
    // The dropped sign-in reaches the user as an Error alert starting "Connection error: " and is
    // not sent a second time.
    EXPECT_TRUE(kit::Window::shared()->topAlert()->message().starts_with("Connection error: ")) << kit::Window::shared()->topAlert()->message();
}

TEST(FormDataRequestReuse, OnlyReadsWithoutAPasswordMayShareAConnection)
{
    // In these cases only get_thread and search without a password are reads; a password, login,
    // post_reply or a missing cmd are not.
    const std::pair<std::vector<kit::FormField>, bool> cases[] = {
        { { { "cmd", "get_thread" }, { "threadid", "5" } }, true },
        { { { "cmd", "search" }, { "searchuser", "ann" } }, true },
        { { { "cmd", "get_forum" }, { "password", "x" } }, false },
        { { { "cmd", "login" }, { "username", "ann" } }, false },
        { { { "cmd", "post_reply" }, { "message", "hi" } }, false },
        { { { "threadid", "5" } }, false },
    };
    for (const auto& [fields, reads] : cases) {
        auto request = CQFormDataRequest::requestWithURL("https://forum.example.com/colloquo/request.php");
        for (const auto& [key, value] : fields)
            request->setPostValue(key, value);
        EXPECT_EQ(request->onlyReads(), reads) << fields.front().second;
    }
}
