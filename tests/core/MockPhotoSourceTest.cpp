/*
 * Tests MockPhoto and MockPhotoSource on a main run loop with a manual clock, so delayed loads
 * finish only when a test advances time. A Listener records the delegate callbacks as strings in
 * order. captions lists every index up to maxPhotoIndex, using "-" for an empty slot. The cases
 * cover numbering in a normal source, the pending second list that a fake load brings in, how the
 * delayed and variable-count types count photos, the two-second network load, cancellation, and
 * the failure report.
 */
#include "core/MockPhoto.h"
#include "core/MockPhotoSource.h"
#include "kit/base/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::MockPhoto;
using cq::MockPhotoSource;

std::shared_ptr<MockPhoto> photo(const std::string& name)
{
    // Large address, small address with an "_s" suffix, a zero size, and the name as caption.
    return std::make_shared<MockPhoto>("http://x/" + name + ".jpg", "http://x/" + name + "_s.jpg", kit::Size {}, name);
}

// What the delegates heard, in order.
struct Listener : kit::PhotoSourceDelegate {
    std::vector<std::string> heard;
    void modelDidStartLoad(kit::PhotoSource&) override { heard.push_back("start"); }
    void modelDidFinishLoad(kit::PhotoSource&) override { heard.push_back("finish"); }
    void modelDidFailLoad(kit::PhotoSource&, const std::string& error) override { heard.push_back("fail:" + error); }
};

class MockPhotoSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::RunLoop::resetMain();
        clock = std::make_shared<kit::ManualClock>();
        kit::RunLoop::main().setClock(clock);
    }
    void TearDown() override { kit::RunLoop::resetMain(); }

    static std::vector<std::string> captions(const MockPhotoSource& source)
    {
        std::vector<std::string> out;
        // Inclusive up to maxPhotoIndex, so a source reporting -1 gives an empty list.
        for (int i = 0; i <= source.maxPhotoIndex(); ++i) {
            auto p = source.photoAtIndex(i);
            out.push_back(p ? p->caption() : "-");
        }
        return out;
    }

    void advance(double seconds) { kit::RunLoop::main().advance(seconds); }

    std::shared_ptr<kit::ManualClock> clock;
    // Held by shared pointer so it can be registered with addDelegate.
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST(MockPhotoTest, AnswersEachVersionWithItsAddress)
{
    const MockPhoto p("http://x/large.jpg", "http://x/small.jpg", { 640, 480 }, "Cap");
    // Large and Medium share the first address, and Small and Thumbnail share the second; None has
    // no address.
    EXPECT_EQ(p.urlForVersion(kit::PhotoVersion::Large), "http://x/large.jpg");
    EXPECT_EQ(p.urlForVersion(kit::PhotoVersion::Medium), "http://x/large.jpg");
    EXPECT_EQ(p.urlForVersion(kit::PhotoVersion::Small), "http://x/small.jpg");
    EXPECT_EQ(p.urlForVersion(kit::PhotoVersion::Thumbnail), "http://x/small.jpg");
    EXPECT_EQ(p.urlForVersion(kit::PhotoVersion::None), "");
    // A photo built on its own has no index or source until a source takes it.
    EXPECT_EQ(p.index(), MockPhoto::kUnplaced);
    EXPECT_EQ(p.photoSource(), nullptr);
}

TEST_F(MockPhotoSourceTest, AnOrdinarySourceIsFilledAndNumbersItsPhotosAtOnce)
{
    auto a = photo("a"), b = photo("b");
    auto source = MockPhotoSource::initWithType(MockPhotoSource::TypeNormal, "T", { a, b });
    EXPECT_TRUE(source->isLoaded());
    EXPECT_FALSE(source->isLoading());
    EXPECT_EQ(source->numberOfPhotos(), 2);
    EXPECT_EQ(captions(*source), (std::vector<std::string> { "a", "b" }));
    // A normal source gives each photo its index and a link back to itself as soon as it is built.
    EXPECT_EQ(b->index(), 1);
    EXPECT_EQ(b->photoSource(), source);
    // Indexes past either end answer null.
    EXPECT_EQ(source->photoAtIndex(2), nullptr);
    EXPECT_EQ(source->photoAtIndex(-1), nullptr);
    EXPECT_EQ(MockPhotoSource::init()->numberOfPhotos(), 0);
}

TEST_F(MockPhotoSourceTest, ASecondListWaitsBehindTheFirstUntilAFill)
{
    auto source = MockPhotoSource::initWithType(MockPhotoSource::TypeNormal, "T", { photo("a"), nullptr, photo("c") },
        std::vector { photo("d") });
    source->addDelegate(listener);
    // The placeholder holds its place; the pending photo counts but is not there yet.
    EXPECT_EQ(captions(*source), (std::vector<std::string> { "a", "-", "c" }));
    // Three slots plus one pending photo make 4.
    EXPECT_EQ(source->numberOfPhotos(), 4);
    EXPECT_EQ(source->photoAtIndex(2)->index(), 2);

    source->fakeLoadReady();
    // The fake load drops the null slot and appends the pending photo, so d takes index 2 and the
    // count becomes 3.
    EXPECT_EQ(captions(*source), (std::vector<std::string> { "a", "c", "d" }));
    EXPECT_EQ(source->photoAtIndex(2)->index(), 2);
    EXPECT_EQ(source->numberOfPhotos(), 3);
    // Only "finish" is heard; a fake load sends no "start".
    EXPECT_EQ(listener->heard, (std::vector<std::string> { "finish" }));
}

TEST_F(MockPhotoSourceTest, PendingPhotosDoNotCountInAVariableCountSource)
{
    auto source = MockPhotoSource::initWithType(MockPhotoSource::TypeDelayed | MockPhotoSource::TypeVariableCount, "T",
        { photo("a"), photo("b") });
    // A delayed source counts its unloaded photos, unless it is also variable-count; either way it
    // holds none until it loads.
    EXPECT_EQ(source->numberOfPhotos(), 0);
    auto counted = MockPhotoSource::initWithType(MockPhotoSource::TypeDelayed, "T", { photo("a"), photo("b") });
    EXPECT_EQ(counted->numberOfPhotos(), 2);
    EXPECT_EQ(counted->maxPhotoIndex(), -1);
    EXPECT_EQ(counted->photoAtIndex(0), nullptr);
}

TEST_F(MockPhotoSourceTest, ANetworkLoadFillsTwoSecondsLater)
{
    auto source = MockPhotoSource::initWithType(MockPhotoSource::TypeDelayed, "T", { photo("a") });
    source->addDelegate(listener);
    // A memory and disk load does nothing; only a network load starts one.
    source->load(kit::PhotoSource::CachePolicyMemory | kit::PhotoSource::CachePolicyDisk, false);
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_FALSE(source->isLoading());

    source->load(kit::PhotoSource::CachePolicyNetwork, false);
    EXPECT_TRUE(source->isLoading());
    EXPECT_FALSE(source->isLoaded());
    // At 1.9 seconds the load is still running; the extra 0.1 reaches the two seconds that finish
    // it.
    advance(1.9);
    EXPECT_TRUE(source->isLoading());
    advance(0.1);
    EXPECT_FALSE(source->isLoading());
    EXPECT_EQ(captions(*source), (std::vector<std::string> { "a" }));
    EXPECT_EQ(listener->heard, (std::vector<std::string> { "start", "finish" }));
}

TEST_F(MockPhotoSourceTest, AReloadBringsTheLoadedPhotosBack)
{
    auto source = MockPhotoSource::initWithType(MockPhotoSource::TypeNormal, "T", { photo("a"), photo("b") });
    // A normal source is already filled, yet a network reload still takes two seconds and leaves
    // the same photos.
    source->load(kit::PhotoSource::CachePolicyNetwork, false);
    advance(2.0);
    EXPECT_EQ(captions(*source), (std::vector<std::string> { "a", "b" }));
}

TEST_F(MockPhotoSourceTest, ACancelledLoadNeverFills)
{
    auto source = MockPhotoSource::initWithType(MockPhotoSource::TypeDelayed, "T", { photo("a") });
    source->addDelegate(listener);
    source->load(kit::PhotoSource::CachePolicyNetwork, false);
    // Cancelling right after the start stops the load, so even five seconds later only "start" has
    // been heard.
    source->cancel();
    advance(5);
    EXPECT_FALSE(source->isLoading());
    EXPECT_EQ(listener->heard, (std::vector<std::string> { "start" }));
}

TEST_F(MockPhotoSourceTest, AFailingSourceReportsTheFailureWithoutAnError)
{
    auto source = MockPhotoSource::initWithType(MockPhotoSource::TypeDelayed | MockPhotoSource::TypeLoadError, "T", { photo("a") });
    source->addDelegate(listener);
    source->load(kit::PhotoSource::CachePolicyNetwork, false);
    advance(2.0);
    // TypeLoadError makes the delayed load fail with an empty error string and leaves the source
    // not loaded.
    EXPECT_EQ(listener->heard, (std::vector<std::string> { "start", "fail:" }));
    EXPECT_FALSE(source->isLoaded());
}

}
