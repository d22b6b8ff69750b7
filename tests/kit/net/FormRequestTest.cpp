/*
 * Tests the form request layer over a fake transport, which FakeTransport::install puts in place
 * of the network in SetUp. The fake picks replies by scripted command, then by address, then by a
 * default reply. It records each request's fields, files, time-out, user agent and whether the
 * send was blocking. The tests cover field order, and the order of hook and delegate on the run
 * loop. They also cover retries after time-outs, silence after cancel or a cleared or destroyed
 * delegate, a running request keeping itself alive, blocking sends and the user agent.
 * HookedRequest overrides the end hooks so their order can be logged against the delegate's.
 */
#include "NetTestFixture.h"
#include "RecordingDelegate.h"

#include "kit/base/Bundle.h"
#include "support/FakeTransport.h"

namespace {

using cqtest::FakeReply;
using cqtest::FakeTransport;

class FormRequestTest : public NetTestFixture {
protected:
    void SetUp() override
    {
        NetTestFixture::SetUp();
        fake = FakeTransport::install();
    }

    std::shared_ptr<kit::FormRequest> request(const std::string& cmd)
    {
        // Every request goes to one fixed address with cmd as its first field; the fake picks
        // replies by this cmd.
        auto r = kit::FormRequest::create("https://forum.example/colloquo/request.php");
        r->setPostValue("cmd", cmd);
        r->setDelegate(delegate);
        return r;
    }

    std::shared_ptr<FakeTransport> fake;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// A subclass sees the end before the delegate does, as the system's request
// class needs for its activity indicator and cookie saving.
class HookedRequest : public kit::FormRequest {
public:
    using kit::FormRequest::FormRequest;
    // Must point at a vector before the request ends, since both hooks write to it.
    std::vector<std::string>* log = nullptr;

protected:
    void onFinish() override { log->push_back("hook finished"); }
    void onFail(const kit::HttpError& error) override { log->push_back("hook failed " + std::to_string(error.codeValue())); }
};

TEST_F(FormRequestTest, FieldsKeepTheirOrderAndASetKeyMovesToTheEnd)
{
    auto r = request("get_thread");
    r->setPostValue("page", "1");
    r->addPostValue("tag", "a");
    r->addPostValue("tag", "b");
    // Setting page again removes its old entry and appends the new one after the two tags.
    r->setPostValue("page", "2");
    // With duplicate keys, postValue returns the first.
    EXPECT_EQ(r->postValue("tag"), "a");
    EXPECT_FALSE(r->postValue("missing"));
    r->startAsynchronous();
    kit::RunLoop::main().runUntilIdle();

    ASSERT_EQ(fake->requests().size(), 1u);
    // Add keeps duplicates in their place, while set moves the key to the end.
    EXPECT_EQ(fake->requests()[0].keys(), (std::vector<std::string> { "cmd", "tag", "tag", "page" }));
    EXPECT_EQ(fake->requests()[0].field("page"), "2");
    // One removal takes both tag entries, so a second removal finds none.
    EXPECT_TRUE(r->removePostValue("tag"));
    EXPECT_FALSE(r->removePostValue("tag"));
}

TEST_F(FormRequestTest, TheFakeRecordsFilesTimeOutAndUserAgent)
{
    auto r = request("upload_attachment");
    // The empty content type is derived as image/png from p.png.
    r->addData("attachment", "p.png", "", kit::Bytes { 1, 2, 3 });
    // The path need not exist: the fake records the file name and type without reading the file.
    r->addFile("extra", "/tmp/x.jpg");
    r->setTimeOutSeconds(120);
    r->startAsynchronous();
    kit::RunLoop::main().runUntilIdle();
    const auto& seen = fake->requests().at(0);
    ASSERT_EQ(seen.files.size(), 2u);
    EXPECT_EQ(seen.files[0].contentType, "image/png");
    EXPECT_EQ(seen.files[0].data, (kit::Bytes { 1, 2, 3 }));
    EXPECT_EQ(seen.files[1].fileName, "x.jpg");
    EXPECT_EQ(seen.files[1].contentType, "image/jpeg");
    EXPECT_EQ(seen.timeoutSeconds, 120);
    EXPECT_EQ(seen.userAgent, kit::HttpClient::userAgent());
}

TEST_F(FormRequestTest, TheDelegateHearsOnlyOnTheLoopAndAfterTheSubclassHook)
{
    std::vector<std::string> log;
    auto r = std::make_shared<HookedRequest>("https://forum.example/r");
    r->log = &log;
    r->setPostValue("cmd", "login");
    r->setDelegate(delegate);
    fake->replyToCommand("login", FakeReply::json("{\"success\":true}"));
    r->startAsynchronous();
    // Nothing is delivered from inside startAsynchronous even though the fake's reply is ready;
    // delivery waits for the loop.
    EXPECT_TRUE(delegate->events.empty());
    kit::RunLoop::main().runUntilIdle();
    log.insert(log.end(), delegate->events.begin(), delegate->events.end());
    // The hook ran before the delegate heard.
    EXPECT_EQ(log, (std::vector<std::string> { "hook finished", "finished login" }));
    EXPECT_EQ(r->responseString(), "{\"success\":true}");
}

TEST_F(FormRequestTest, TimeOutsBeforeAnythingReachedTheServerAreRetriedTwice)
{
    useManualClock();
    // Each attempt times out after 10 seconds without reaching the server. Attempts end at 10, 20
    // and 30 seconds, so at 25 the third is still running, and at 30 the request fails.
    fake->replyToCommand("get_forum", FakeReply::timeOut(false).after(10));
    auto r = request("get_forum");
    r->startAsynchronous();
    kit::RunLoop::main().advance(25);
    EXPECT_FALSE(delegate->ended());
    kit::RunLoop::main().advance(5);
    ASSERT_EQ(delegate->failed.size(), 1u);
    EXPECT_EQ(r->error()->code, kit::HttpErrorCode::TimedOut);
    EXPECT_EQ(fake->requests().size(), 3u);
    // Three requests reached the fake: the first plus two retries.
    EXPECT_EQ(r->retryCount(), 2);
}

TEST_F(FormRequestTest, RetriesStopAtTheFirstSuccessAndNeverFollowARequestThatArrived)
{
    // Replies scripted for one command are used in turn: a time-out, then success on the retry.
    fake->replyToCommand("get_forum", FakeReply::timeOut(false));
    fake->replyToCommand("get_forum", FakeReply::json("{}"));
    auto ok = request("get_forum");
    ok->startAsynchronous();
    kit::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "finished get_forum" }));
    EXPECT_EQ(ok->retryCount(), 1);

    // This time-out comes after the request was sent, so it is not retried.
    fake->replyToCommand("new_topic", FakeReply::timeOut(true));
    auto arrived = request("new_topic");
    arrived->startAsynchronous();
    kit::RunLoop::main().runUntilIdle();
    EXPECT_EQ(fake->requestsFor("new_topic").size(), 1u);
    EXPECT_TRUE(arrived->error()->requestSent);

    fake->replyToCommand("no_retries", FakeReply::timeOut(false));
    auto plain = request("no_retries");
    // With zero retries, the first time-out ends the request.
    plain->setNumberOfTimesToRetryOnTimeout(0);
    plain->startAsynchronous();
    kit::RunLoop::main().runUntilIdle();
    EXPECT_EQ(fake->requestsFor("no_retries").size(), 1u);
}

TEST_F(FormRequestTest, ConnectionFailuresAreNotRetriedByTheClient)
{
    fake->replyToCommand("login", FakeReply::connectionFailure("The network is down"));
    auto r = request("login");
    r->startAsynchronous();
    kit::RunLoop::main().runUntilIdle();
    ASSERT_EQ(delegate->failed.size(), 1u);
    // Code value 1 is a connection failure; the message passes through as underlying, and there is
    // no retry.
    EXPECT_EQ(r->error()->codeValue(), 1);
    EXPECT_EQ(r->error()->underlying, "The network is down");
    EXPECT_EQ(fake->requests().size(), 1u);
}

TEST_F(FormRequestTest, NoCallAfterCancelOrClearDelegateOrOnceTheDelegateIsGone)
{
    std::vector<std::string> log;
    fake->setDefaultReply(FakeReply::json("{}"));
    auto cancelled = std::make_shared<HookedRequest>("https://forum.example/r");
    cancelled->log = &log;
    cancelled->setDelegate(delegate);
    cancelled->startAsynchronous();
    // Cancelling twice still fails the request only once, as the single hook entry shows.
    cancelled->cancel();
    cancelled->cancel();

    auto cleared = request("cleared");
    cleared->startAsynchronous();
    cleared->clearDelegate();

    auto orphan = request("orphan");
    auto gone = std::make_shared<RecordingDelegate>();
    orphan->setDelegate(gone);
    orphan->startAsynchronous();
    gone.reset();

    kit::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(delegate->events.empty());
    // The cancelled request's hook ran with code value 4, while no delegate heard anything.
    EXPECT_EQ(log, (std::vector<std::string> { "hook failed 4" }));
    // Only the cancelled request was cancelled at the fake; the other two got replies that went to
    // no delegate.
    EXPECT_EQ(fake->cancelledCount(), 1u);
    EXPECT_TRUE(cleared->reply());
    EXPECT_TRUE(orphan->reply());
}

TEST_F(FormRequestTest, ARunningRequestStaysAliveWithoutAnOwner)
{
    fake->replyToCommand("push", FakeReply::json("{}").after(1));
    useManualClock();
    std::weak_ptr<kit::FormRequest> weak;
    {
        auto r = request("push");
        weak = r;
        r->startAsynchronous();
    }
    // No outside owner is left, yet the running request lives on until its reply arrives.
    EXPECT_FALSE(weak.expired());
    kit::RunLoop::main().advance(1);
    ASSERT_EQ(delegate->finished.size(), 1u);
    // The delegate's record of the finished request holds it; once that record is cleared, nothing
    // else does.
    delegate->finished.clear();
    EXPECT_TRUE(weak.expired());
}

TEST_F(FormRequestTest, ABlockingSendRetriesAndAnswersWithoutTheLoop)
{
    fake->replyToCommand("delete_attachment", FakeReply::timeOut(false));
    fake->replyToCommand("delete_attachment", FakeReply::json("{\"success\":true}"));
    auto r = request("delete_attachment");
    r->startSynchronous();
    EXPECT_EQ(r->responseString(), "{\"success\":true}");
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "finished delete_attachment" }));
    ASSERT_EQ(fake->requests().size(), 2u);
    // Two requests, the time-out and the successful retry, were both made blocking with no loop
    // run.
    EXPECT_TRUE(fake->requests()[0].synchronous);
}

TEST_F(FormRequestTest, AnUnscriptedRequestFailsNamingWhatWasMissing)
{
    auto r = request("unknown_cmd");
    r->startAsynchronous();
    kit::RunLoop::main().runUntilIdle();
    // A command the fake has no reply for fails; the error names the command and counts the
    // request as sent.
    ASSERT_TRUE(r->error());
    EXPECT_NE(r->error()->underlying.find("unknown_cmd"), std::string::npos);
    EXPECT_TRUE(r->error()->requestSent);
}

TEST_F(FormRequestTest, RepliesAreChosenByCommandThenAddressThenDefault)
{
    fake->replyToCommand("a", FakeReply::json("by command"));
    fake->replyToURL("https://central.example/icon.php", FakeReply::text("by address"));
    fake->setDefaultReply(FakeReply::json("default"));
    auto byCommand = request("a");
    auto byAddress = kit::FormRequest::create("https://central.example/icon.php");
    // There is no cmd field, so only the address can match.
    byAddress->addPostValue("id", "7");
    auto byDefault = request("b");
    for (auto& r : { byCommand, byAddress, byDefault }) {
        r->startAsynchronous();
    }
    kit::RunLoop::main().runUntilIdle();
    EXPECT_EQ(byCommand->responseString(), "by command");
    EXPECT_EQ(byAddress->responseString(), "by address");
    EXPECT_EQ(byDefault->responseString(), "default");
}

TEST(HttpClientUserAgent, IsBuiltFromTheBundleAndTheDevice)
{
    kit::Device::current().model = "iPad";
    kit::Device::current().systemName = "Linux";
    kit::Device::current().systemVersion = "6.1.0";
    kit::Device::current().localeIdentifier = "de_DE";
    const auto& bundle = kit::Bundle::main();
    // The name is the display name, or the bundle name when the display name is empty.
    const std::string name = bundle.displayName().empty() ? bundle.bundleName() : bundle.displayName();
    // The version adds rv: and the bundle version only when they differ from the short version.
    const std::string version = bundle.shortVersion() != bundle.bundleVersion()
        ? bundle.shortVersion() + " rv:" + bundle.bundleVersion()
        : bundle.shortVersion();
    EXPECT_EQ(kit::HttpClient::userAgent(), name + " " + version + " (iPad; Linux 6.1.0; de_DE)");
    // Restores the default device for later tests.
    kit::Device::resetCurrent();
}

}
