/*
 * Drives RequestQueue through a FakeTransport that holds every request until the test releases it,
 * so the number in flight can be counted at each step. The fixture builds a queue limited to three
 * concurrent requests, with a RecordingDelegate as the queue's delegate. add tags each request by
 * its cmd value. releaseOne lets one reply through and then runs the loop until idle, so every
 * delegate call has happened before the assertions.
 */
#include "NetTestFixture.h"
#include "RecordingDelegate.h"

#include "kit/net/RequestQueue.h"
#include "support/FakeTransport.h"

namespace {

using cqtest::FakeReply;
using cqtest::FakeTransport;

class RequestQueueTest : public NetTestFixture {
protected:
    void SetUp() override
    {
        NetTestFixture::SetUp();
        fake = FakeTransport::install();
        fake->setDefaultReply(FakeReply::json("{}"));
        // Holding keeps replies back until releaseHeld or releaseAllHeld, which is what lets
        // pendingCount show how many requests run at once.
        fake->setHolding(true);
        queue = kit::RequestQueue::create(3);
        queue->setDelegate(delegate);
    }

    std::shared_ptr<kit::FormRequest> add(const std::string& cmd)
    {
        auto r = kit::FormRequest::create("https://forum.example/colloquo/request.php");
        r->setPostValue("cmd", cmd);
        queue->addOperation(r);
        return r;
    }

    void releaseOne()
    {
        fake->releaseHeld(1);
        kit::RunLoop::main().runUntilIdle();
    }

    std::shared_ptr<FakeTransport> fake;
    std::shared_ptr<kit::RequestQueue> queue;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(RequestQueueTest, RunsAtMostThreeAtATimeAndStartsTheNextAsOneEnds)
{
    for (const char* cmd : { "a", "b", "c", "d", "e" }) {
        add(cmd);
    }
    // Adding alone sends nothing; requests start only at go.
    EXPECT_EQ(fake->pendingCount(), 0u);
    queue->go();
    EXPECT_EQ(fake->pendingCount(), 3u);
    EXPECT_EQ(queue->requestsCount(), 5u);
    // Releasing one of the three in flight ends it and starts the fourth request, so three stay
    // pending and four have been sent.
    releaseOne();
    EXPECT_EQ(fake->pendingCount(), 3u);
    EXPECT_EQ(fake->requests().size(), 4u);
    // Two rounds are needed. The first ends the three in flight, which starts the fifth request,
    // and the second round ends that fifth one.
    fake->releaseAllHeld();
    kit::RunLoop::main().runUntilIdle();
    fake->releaseAllHeld();
    kit::RunLoop::main().runUntilIdle();
    EXPECT_EQ(queue->requestsCount(), 0u);
    EXPECT_EQ(fake->requests().size(), 5u);
    EXPECT_EQ(delegate->events.back(), "queue done");
}

TEST_F(RequestQueueTest, AFailureCancelsNothingAndTheBatchEndsOnce)
{
    fake->replyToCommand("bad", FakeReply::connectionFailure());
    auto own = std::make_shared<RecordingDelegate>();
    auto good = add("good");
    auto bad = add("bad");
    // Only good has a delegate of its own. So good reaches both delegates, while bad is reported
    // only to the queue's delegate, through requestFailed.
    good->setDelegate(own);
    queue->go();
    fake->releaseAllHeld();
    kit::RunLoop::main().runUntilIdle();

    EXPECT_EQ(delegate->events, (std::vector<std::string> { "queue finished good", "failed bad", "queue done" }));
    EXPECT_EQ(own->events, (std::vector<std::string> { "finished good" }));

    // A later batch ends with its own single call.
    add("again");
    fake->releaseAllHeld();
    kit::RunLoop::main().runUntilIdle();
    EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "queue done"), 2);
}

TEST_F(RequestQueueTest, CancelAllIsSilent)
{
    auto own = std::make_shared<RecordingDelegate>();
    for (const char* cmd : { "a", "b", "c", "d" }) {
        add(cmd)->setDelegate(own);
    }
    queue->go();
    releaseOne();
    // With a limit of three, releasing a starts d. At this point b, c and d are in flight and four
    // requests have been sent.
    ASSERT_EQ(delegate->events, (std::vector<std::string> { "queue finished a" }));
    queue->cancelAllOperations();
    fake->releaseAllHeld();
    kit::RunLoop::main().runUntilIdle();

    // After cancelAllOperations, releasing the held replies reaches neither delegate, and no queue
    // done is sent.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "queue finished a" }));
    EXPECT_EQ(own->events, (std::vector<std::string> { "finished a" }));
    EXPECT_EQ(queue->requestsCount(), 0u);
    EXPECT_EQ(fake->pendingCount(), 0u);
    // All four requests went out before the cancel, so cancelling stops delivery but does not
    // change the number sent.
    EXPECT_EQ(fake->requests().size(), 4u);
}

TEST_F(RequestQueueTest, CancellingEverythingFromADelegateCallStopsTheRest)
{
    struct Canceller : RecordingDelegate {
        std::shared_ptr<kit::RequestQueue> queue;
        void queueRequestFinished(const std::shared_ptr<kit::FormRequest>& request) override
        {
            RecordingDelegate::queueRequestFinished(request);
            // Cancelling inside the callback for a must keep b's result, and any queue done, from
            // reaching the delegate.
            queue->cancelAllOperations();
        }
    };
    auto canceller = std::make_shared<Canceller>();
    canceller->queue = queue;
    queue->setDelegate(canceller);
    add("a");
    add("b");
    queue->go();
    fake->releaseAllHeld();
    kit::RunLoop::main().runUntilIdle();
    EXPECT_EQ(canceller->events, (std::vector<std::string> { "queue finished a" }));
    canceller->queue.reset();
}

TEST_F(RequestQueueTest, RequestsAddedAfterGoStartAtOnce)
{
    queue->go();
    // The queue has already been started, so the request starts at once without another go.
    add("late");
    EXPECT_EQ(fake->pendingCount(), 1u);
    EXPECT_TRUE(queue->isStarted());
}

}
