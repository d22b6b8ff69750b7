/*
 * Checks how a composer and the reply handler that sends its post share the hand-over: the
 * composer's Send is switched off while the post is on its way, a success of the post's mode
 * closes the composer, and any failure gives Send back with the typed text kept. The fixture
 * builds one Handling, lets the hand-over install itself into it for the post mode, then moves it
 * into a ReplyHandler. Each test sends through sendReply, which opens, types, sends, marks the
 * hand-over as sending and posts with the handler. Replies are queued on the fake transport before
 * sendReply, because it runs the loop until idle.
 */
#include "ComposerFixture.h"

#include "core/ReplyHandler.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"

#include <gtest/gtest.h>

namespace {

using cqtest::FakeReply;

// The post's requests carry kPostMode so both the success hook and the hand-over can tell them
// apart; kOtherMode marks a request the hand-over must ignore.
constexpr int kPostMode = 3;
constexpr int kOtherMode = 9;

// An opener as the thread screen is one: it sends the post with its reply
// handler and keeps the hand-over rule through ComposerHandOver.
class ComposerHandOverTest : public cqtest::ComposerFixture {
protected:
    void SetUp() override
    {
        ComposerFixture::SetUp();
        // The handling gets its callbacks and the hand-over's install before it is moved into the
        // ReplyHandler; after the move this local no longer holds them.
        cq::ReplyHandler::Handling handling;
        handling.success = [this](cq::CQFormDataRequest& request, const kit::Value&) {
            // Only the post's own success closes the composer; successes of other requests pass
            // by.
            if (request.mode() == kPostMode) {
                handOver.succeeded();
            }
        };
        // The thread screen's password prompt, which a post never reaches.
        handling.passwordRequired = [this](cq::CQFormDataRequest&, const kit::Value&) { ++prompts; };
        handOver.install(handling, kPostMode);
        replies = std::make_unique<cq::ReplyHandler>(std::move(handling));
    }

    void TearDown() override
    {
        // The handler, whose callbacks capture this fixture, goes before the base teardown so none
        // of them outlives the fixture's parts.
        replies.reset();
        ComposerFixture::TearDown();
    }

    // Types a reply and sends it as the thread screen would.
    std::shared_ptr<cq::CQMessageController> sendReply()
    {
        auto composer = openComposer();
        composer->textEditor()->type("Nice shot");
        EXPECT_TRUE(composer->sendItem()->sendAction());
        // The composer has already handed its fields to the receiver; telling the hand-over that
        // the kPostMode request is sending is what turns both the right bar button and Send off.
        handOver.sending(kPostMode);
        EXPECT_FALSE(composer->navigationItem().rightBarButtonItem()->isEnabled());
        EXPECT_FALSE(sendEnabled(*composer));
        // The body is the last field the receiver recorded for the last send, so the message
        // posted is exactly what was typed.
        replies->send(kRequestURL, kPostMode, { { "cmd", "post_reply" }, { "message", receiver->sent.back().back() } });
        runUntilIdle();
        return composer;
    }

    std::unique_ptr<cq::ReplyHandler> replies;
    int prompts = 0;
};

TEST_F(ComposerHandOverTest, SuccessClosesTheComposer)
{
    // The reply is queued first because sendReply runs the loop until idle and the post is
    // answered there.
    transport().replyToCommand("post_reply", FakeReply::json(R"({"success":true})"));
    auto composer = sendReply();
    EXPECT_TRUE(window().modalViewControllers().empty());
    EXPECT_FALSE(handOver.composer());
    EXPECT_EQ(transport().lastRequest()->field("message"), "Nice shot");
}

TEST_F(ComposerHandOverTest, EveryFailureGivesSendBackWithTheTextKept)
{
    // Four ways a post can fail: a refusal, a forum-password reply, a body that is not JSON, and a
    // dropped connection.
    const std::pair<const char*, FakeReply> cases[] = {
        { "refused", FakeReply::json(R"({"success":false,"message":"Flood control"})") },
        { "forum password", FakeReply::json(R"({"success":false,"code":54,"message":"This forum needs its password."})") },
        { "unreadable", FakeReply::text("<html>oops</html>") },
        { "connection", FakeReply::connectionFailure("Connection refused", true) },
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        transport().replyToCommand("post_reply", reply);
        auto composer = sendReply();
        ASSERT_TRUE(window().topAlert()) << "the failure is shown";
        window().topAlert()->pressButton(0);
        EXPECT_EQ(handOver.composer(), composer) << "the composer stays open";
        EXPECT_FALSE(composer->isShowingActivity());
        EXPECT_TRUE(composer->navigationItem().rightBarButtonItem()->isEnabled());
        EXPECT_TRUE(sendEnabled(*composer)) << "Send is given back";
        EXPECT_EQ(composer->body(), "Nice shot");
        // The password reply reaches the composer's failure path instead of the handler's
        // passwordRequired callback.
        EXPECT_EQ(prompts, 0) << "no prompt or screen change under the composer";
        // Dismissing and clearing the recorded sends lets the next case open a fresh composer,
        // since sendReply reads the latest send.
        composer->dismiss(false);
        receiver->sent.clear();
    }
}

TEST_F(ComposerHandOverTest, WhileThePostIsOnItsWayTheWholeToolbarWaits)
{
    // after(5) holds the reply back for five time units so the post is still on its way until
    // advance(5).
    transport().replyToCommand("post_reply", FakeReply::json(R"({"success":false,"message":"Flood control"})").after(5));
    auto composer = sendReply();
    EXPECT_FALSE(composer->advancedItem()->sendAction()) << "no picture can join a post already sent";
    EXPECT_FALSE(composer->ac());
    advance(5);
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_TRUE(composer->advancedItem()->sendAction()) << "after a failure the post can be added to";
    EXPECT_TRUE(composer->ac());
}

TEST_F(ComposerHandOverTest, FailuresOfOtherRequestsLeaveTheComposerAlone)
{
    // The post succeeds only after five units while the like fails at once, so the failure alert
    // lands while the post is pending.
    transport().replyToCommand("post_reply", FakeReply::json(R"({"success":true})").after(5));
    transport().replyToCommand("like", FakeReply::json(R"({"success":false,"message":"No"})"));
    auto composer = sendReply();
    replies->send(kRequestURL, kOtherMode, { { "cmd", "like" } });
    runUntilIdle();
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_TRUE(composer->isShowingActivity()) << "the post is still on its way";
    EXPECT_FALSE(sendEnabled(*composer));
    advance(5);
    EXPECT_TRUE(window().modalViewControllers().empty());
}

// A plain kit composer, not a CQ one: its fields come first in the send, then the body, and
// failed() after sending re-enables its right bar button.
TEST_F(ComposerHandOverTest, AKitComposerHandsOverRecipientsSubjectAndBody)
{
    auto composer = std::make_shared<kit::MessageController>();
    auto to = kit::MessageField::recipients("To", true);
    to->setPlaceholder("Separate recipients with ;");
    composer->setFields({ to, kit::MessageField::subject("Subject", true) });
    composer->setDelegate(receiver);
    handOver.present(*window().rootViewController(), composer);
    typeInto(composer->fieldView(0), "Marta; Olaf");
    typeInto(composer->fieldView(1), "Meet-up");
    composer->textEditor()->type("Saturday?");
    ASSERT_TRUE(composer->send());
    ASSERT_EQ(receiver->sent.size(), 1u);
    EXPECT_EQ(receiver->sent[0], (std::vector<std::string> { "Marta; Olaf", "Meet-up", "Saturday?" }));
    handOver.sending(kPostMode);
    handOver.failed();
    EXPECT_TRUE(composer->navigationItem().rightBarButtonItem()->isEnabled());
}

}
