/*
 * Tests for ImageLoader, which fetches pictures through the shared HTTP client's transport, keeps
 * them in ImageCache and reports to an ImageRequestDelegate, plus an ImageView that uses it. Each
 * test sets up replies on the fixture's fake transport, calls load(), then drives the event loop
 * with runUntilIdle() so the callbacks can arrive. Holding mode keeps replies back until
 * releaseHeld() or releaseAllHeld(), which lets a test cancel or queue requests mid-fetch. The
 * loader and the cache are shared singletons, so every setting a test changes stays in place for
 * the code that runs after it.
 */
#include "ImageFixture.h"

#include "kit/net/HttpClient.h"
#include "kit/ui/ImageRequest.h"
#include "kit/ui/Display.h"
#include "kit/ui/ImageView.h"

#include <string>
#include <vector>

namespace {

using cqtest::FakeReply;
using kit::ImageLoader;
using kit::ImageRequest;
using Failure = ImageRequest::Failure;

// Logs each delegate callback as one word, so a test can compare the whole sequence, for example
// {"start", "finish"}.
struct Recorder : kit::ImageRequestDelegate {
    std::vector<std::string> events;
    void imageRequestDidStartLoad(ImageRequest&) override { events.push_back("start"); }
    void imageRequestDidFinishLoad(ImageRequest&) override { events.push_back("finish"); }
    void imageRequestDidFailLoad(ImageRequest&) override { events.push_back("fail"); }
    void imageRequestDidCancelLoad(ImageRequest&) override { events.push_back("cancel"); }
};

using Events = std::vector<std::string>;

// Passes everything on to the fake, noting the method of each attempt.
struct MethodSpy : kit::Transport {
    std::shared_ptr<kit::Transport> inner;
    std::vector<kit::TransportRequest> seen;
    // Logs the request before forwarding it, so after a load `seen` shows how many fetches reached
    // the network and with what method and fields.
    TaskId start(kit::TransportRequest request, kit::TransportHandlers handlers) override
    {
        seen.push_back(request);
        return inner->start(std::move(request), std::move(handlers));
    }
    void cancel(TaskId task) override { inner->cancel(task); }
    kit::TransportResult perform(const kit::TransportRequest& request) override { return inner->perform(request); }
};

class ImageLoaderTest : public ImageFixture {
protected:
    // Every call returns ImageLoader::shared(), so a setting such as setTransport or setLimits
    // made through it applies to every load that follows.
    std::shared_ptr<ImageLoader> loader() { return ImageLoader::shared(); }
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    const std::string url = "http://forum.example/avatar.png";
};

TEST_F(ImageLoaderTest, AFetchedPictureIsAGetAnsweredOnTheLoopAndKeptInTheCache)
{
    auto spy = std::make_shared<MethodSpy>();
    spy->inner = kit::HttpClient::shared().transport();
    // The spy goes in front of the client's transport, so replies still come from the fixture's
    // fake, and the spy sees each fetch.
    loader()->setTransport(spy);
    transport().replyToURL(url, FakeReply::text(squarePng(), "image/png"));

    auto request = loader()->load(url, recorder);
    // Callbacks are deferred to the loop even when the answer is ready at once, so a caller can
    // finish setting up the returned request before anything fires.
    EXPECT_TRUE(recorder->events.empty()) << "nothing is called inside load()";
    runUntilIdle();

    EXPECT_EQ(recorder->events, (Events { "start", "finish" }));
    ASSERT_TRUE(request->image());
    EXPECT_EQ(request->image()->width(), 4);
    // This load is the one that fetched, so the picture is not marked as cached even though it is
    // stored in the cache by now.
    EXPECT_FALSE(request->isFromCache());
    // Exactly one transport start: a plain GET with no extra fields.
    ASSERT_EQ(spy->seen.size(), 1u);
    EXPECT_EQ(spy->seen[0].method, kit::HttpMethod::Get);
    EXPECT_TRUE(spy->seen[0].fields.empty());
    EXPECT_TRUE(kit::ImageCache::shared().hasImageForURL(url, false));
    EXPECT_TRUE(kit::ImageCache::shared().dataForURL(url));

    // The second time the cache answers, still on the loop, without a fetch.
    auto again = std::make_shared<Recorder>();
    auto cached = loader()->load(url, again);
    EXPECT_TRUE(again->events.empty());
    runUntilIdle();
    // The cache hit still runs the full start then finish sequence, and it too is deferred to the
    // loop.
    EXPECT_EQ(again->events, (Events { "start", "finish" }));
    EXPECT_TRUE(cached->isFromCache());
    // The count stays at 1, which proves the second load never touched the transport.
    EXPECT_EQ(spy->seen.size(), 1u);
}

TEST_F(ImageLoaderTest, FailuresAndCapsAreReportedAsFailuresAndNothingIsCached)
{
    // One row per outcome. maxContentLength 0 lifts that limit, and Failure::None marks the one
    // row expected to load.
    struct Case {
        const char* name;
        std::string url;
        std::optional<FakeReply> reply;
        std::size_t maxContentLength;
        kit::ImageLimits limits;
        Failure failure; // None: it loads
    };
    // Both caps are 1 MiB, well above the small test picture, so these limits never cause a
    // failure by themselves.
    const kit::ImageLimits roomy { 1u << 20, 1u << 20 };
    const std::string u = "http://forum.example/p.png";
    const Case cases[] = {
        { "connection failure", u, FakeReply::connectionFailure(), 0, roomy, Failure::Connection },
        { "error status", u, FakeReply::text(squarePng(), "image/png", 404), 0, roomy, Failure::Status },
        { "not a picture", u, FakeReply::text("<html>nope</html>", "text/html"), 0, roomy, Failure::Undecodable },
        { "above the content length", u, FakeReply::text(squarePng(), "image/png"), 60, roomy, Failure::TooLarge },
        { "limit lifted", u, FakeReply::text(squarePng(), "image/png"), 0, roomy, Failure::None },
        { "above the byte cap, limit lifted", u, FakeReply::text(squarePng(), "image/png"), 0, { 60, 1u << 20 }, Failure::TooLarge },
        { "above the pixel cap", u, FakeReply::text(squarePng(), "image/png"), 0, { 1u << 20, 15 }, Failure::Undecodable },
        { "not a web address", "file:///etc/hostname", std::nullopt, 0, roomy, Failure::UnsupportedURL },
        { "missing packaged picture", "bundle://icons/none.png", std::nullopt, 0, roomy, Failure::UnsupportedURL },
    };
    // Per row, the cache and the fake's request log are emptied so one row's leftovers cannot turn
    // the next row into a cache hit or skew its request count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit::ImageCache::shared().removeAll();
        transport().clearRequests();
        // The row name goes into the query, which gives every row its own address, so neither the
        // cache nor a shared in-flight fetch carries over between rows.
        if (c.reply) transport().replyToURL(c.url + "?" + c.name, *c.reply);
        // Rows without a reply keep their own address, which the loader must reject before any
        // fetch. That is why the expected request count for them is 0.
        const std::string url = c.reply ? c.url + "?" + c.name : c.url;
        loader()->setMaxContentLength(c.maxContentLength);
        loader()->setLimits(c.limits);
        auto rec = std::make_shared<Recorder>();

        auto request = loader()->load(url, rec);
        runUntilIdle();

        // The content-length cap of 60 and the byte cap of 60 both rely on squarePng() being
        // larger than 60 bytes. A pixel cap of 15, below the square's size, is reported as
        // Undecodable, not TooLarge.
        EXPECT_EQ(request->failure(), c.failure);
        if (c.failure == Failure::None) {
            EXPECT_EQ(rec->events, (Events { "start", "finish" }));
            continue;
        }
        EXPECT_EQ(rec->events, (Events { "start", "fail" }));
        EXPECT_EQ(request->state(), ImageRequest::State::Failed);
        EXPECT_FALSE(request->image());
        EXPECT_FALSE(kit::ImageCache::shared().hasImageForURL(url));
        // Rows with a reply expect exactly one request, so a failure never triggers a retry.
        EXPECT_EQ(transport().requests().size(), c.reply ? 1u : 0u);
    }
    // The loop leaves maxContentLength at 0 and the last row's limits on the shared loader. This
    // line only checks the built-in constant.
    EXPECT_EQ(ImageLoader::kDefaultMaxContentLength, 150'000u);
}

TEST_F(ImageLoaderTest, ACancelledRequestHearsOfTheCancelAndNothingAfter)
{
    // With holding on, the fake records each request but sends no reply until released, so both
    // requests here are cancelled while their fetch is still open.
    transport().setHolding(true);
    transport().replyToURL(url, FakeReply::text(squarePng(), "image/png"));
    bool completed = false;

    // Cancelled before its start was delivered, and while running.
    auto early = loader()->load(url, recorder);
    early->setCompletion([&](ImageRequest&) { completed = true; });
    early->cancel();
    // A cancel made before the loop ran delivers "cancel" right away and never a "start". The
    // completion set just before never runs.
    EXPECT_EQ(recorder->events, (Events { "cancel" }));
    // The fetch had already reached the transport inside load(). Since no other request shared it,
    // cancelling the request also cancelled the transport task.
    EXPECT_EQ(transport().cancelledCount(), 1u) << "the fetch stops with its last request";

    auto late = std::make_shared<Recorder>();
    auto running = loader()->load(url, late);
    runUntilIdle();
    running->cancel();
    // A second cancel adds no second "cancel" event.
    running->cancel();
    transport().releaseAllHeld();
    // The held reply released after the cancel produces no "finish" for either recorder, and the
    // loader's loading count is back to 0.
    runUntilIdle();

    EXPECT_EQ(recorder->events, (Events { "cancel" }));
    EXPECT_EQ(late->events, (Events { "start", "cancel" }));
    EXPECT_FALSE(completed);
    EXPECT_EQ(loader()->loadingCount(), 0u);
}

TEST_F(ImageLoaderTest, RequestsForOneAddressShareOneFetchAndCancellingOneLeavesTheOthers)
{
    transport().setHolding(true);
    transport().replyToURL(url, FakeReply::text(squarePng(), "image/png"));
    auto other = std::make_shared<Recorder>();
    auto first = loader()->load(url, recorder);
    runUntilIdle();
    // The loop has already delivered first's start, so the second request for the same address
    // joins that fetch instead of starting another.
    auto second = loader()->load(url, other); // joins the running fetch
    // Cancelling one of the two requests leaves the fetch running for the other, so the transport
    // records no cancel at all.
    first->cancel();
    transport().releaseAllHeld();
    runUntilIdle();

    EXPECT_EQ(transport().requests().size(), 1u);
    EXPECT_EQ(transport().cancelledCount(), 0u);
    EXPECT_EQ(recorder->events, (Events { "start", "cancel" }));
    EXPECT_EQ(other->events, (Events { "start", "finish" }));
    EXPECT_TRUE(second->image());
}

TEST_F(ImageLoaderTest, AtMostTheSetNumberOfFetchesRunAndTheNextStartsWhenOneEnds)
{
    transport().setHolding(true);
    transport().setDefaultReply(FakeReply::text(dotPng(), "image/png"));
    // With a limit of 2, the third load waits in the loader's queue and reaches the transport only
    // when a slot frees up.
    loader()->setMaxConcurrentLoads(2);
    std::vector<std::shared_ptr<ImageRequest>> requests;
    for (int i = 0; i < 3; ++i) {
        requests.push_back(loader()->load("http://forum.example/" + std::to_string(i) + ".png", recorder));
    }
    EXPECT_EQ(loader()->loadingCount(), 2u);
    EXPECT_EQ(loader()->waitingCount(), 1u);
    EXPECT_EQ(transport().requests().size(), 2u);

    // Releasing the first held reply finishes request 0. That frees a slot, and the waiting
    // request 2 is started at once and is now loading.
    transport().releaseHeld(1);
    runUntilIdle();
    EXPECT_EQ(transport().requests().size(), 3u);
    EXPECT_EQ(requests[0]->state(), ImageRequest::State::Finished);
    EXPECT_EQ(requests[2]->state(), ImageRequest::State::Loading);

    // Cancelling a waiting request removes it without a fetch.
    loader()->setMaxConcurrentLoads(1);
    auto waiting = loader()->load("http://forum.example/w.png", recorder);
    // Cancelling a queued request drops it before any transport start, so the request count stays
    // at 3 after every reply is released.
    waiting->cancel();
    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_EQ(transport().requests().size(), 3u);
    EXPECT_EQ(loader()->waitingCount() + loader()->loadingCount(), 0u);
}

TEST_F(ImageLoaderTest, AnImageViewShowsACachedPictureAtOnceAndLoadsOthersOnReload)
{
    auto view = std::make_shared<kit::ImageView>();
    view->setURLPath("bundle://icons/dot.png");
    EXPECT_TRUE(view->isLoaded()) << "packaged pictures need no fetch";

    transport().setHolding(true);
    transport().replyToURL(url, FakeReply::text(squarePng(), "image/png"));
    view->setURLPath(url);
    EXPECT_FALSE(view->isLoaded());
    // setURLPath only records the address for a web URL. The fetch starts with reload().
    EXPECT_TRUE(transport().requests().empty()) << "setting a URL alone fetches nothing";
    view->reload();
    EXPECT_TRUE(view->isLoading());

    // A new address before the answer: the old picture never shows.
    view->setURLPath("bundle://icons/dot.png");
    transport().releaseAllHeld();
    runUntilIdle();
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->width(), 1);

    view->setURLPath(url);
    view->reload();
    // take() clears any pending redraw, so isNeeded() afterwards can only come from the picture
    // arriving.
    kit::Display::take();
    transport().releaseAllHeld();
    runUntilIdle();
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->width(), 4);
    EXPECT_TRUE(kit::Display::isNeeded()) << "the picture's arrival is drawn without a key";
    EXPECT_FALSE(view->isLoading());
}

}
