/*
 * Tests the thumbnail grid and the photo viewer against a PhotoSource held in memory. SetUp fills
 * a TestSource with three photos, gives it to a ThumbsViewController and makes that the root of a
 * navigation controller in the window. Tapping a thumbnail pushes a PhotoViewController on that
 * photo. TestSource::add calls didFinishLoad after each photo, which is how both screens learn of
 * photos added later.
 */
#include "support/ScreenTest.h"

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ThumbView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PhotoViewController.h"
#include "kit/ui/ThumbsViewController.h"

#include <string>
#include <vector>

namespace {

struct TestPhoto : kit::Photo {
    std::string name;
    // -1 until setIndex runs; TestSource::add sets it to the photo's position.
    int at = -1;
    // Held weakly, so a photo does not keep its source alive.
    std::weak_ptr<kit::PhotoSource> source;
    explicit TestPhoto(std::string n) : name(std::move(n)) { }
    std::string urlForVersion(kit::PhotoVersion v) const override
    {
        // Thumbnails get a "/t/" path, so a test can tell which version a view asked for.
        return v == kit::PhotoVersion::Thumbnail ? "http://f.example/t/" + name : "http://f.example/" + name;
    }
    kit::Size size() const override { return {}; }
    std::string caption() const override { return "caption " + name; }
    int index() const override { return at; }
    void setIndex(int i) override { at = i; }
    std::shared_ptr<kit::PhotoSource> photoSource() const override { return source.lock(); }
    void setPhotoSource(std::weak_ptr<kit::PhotoSource> s) override { source = std::move(s); }
};

struct TestSource : kit::PhotoSource {
    std::vector<std::shared_ptr<TestPhoto>> photos;
    std::string title() const override { return "Holiday"; }
    int numberOfPhotos() const override { return static_cast<int>(photos.size()); }
    int maxPhotoIndex() const override { return numberOfPhotos() - 1; }
    std::shared_ptr<kit::Photo> photoAtIndex(int i) const override
    {
        // Any index outside 0..count-1 yields nullptr instead of reading past the vector.
        return i >= 0 && i < numberOfPhotos() ? photos[static_cast<std::size_t>(i)] : nullptr;
    }
    void add(const std::string& name)
    {
        auto p = std::make_shared<TestPhoto>(name);
        // The index is set before push_back, so it equals the photo's position: 0, 1 and 2 for the
        // SetUp photos.
        p->setIndex(numberOfPhotos());
        photos.push_back(p);
        // Notifies after every single photo, so SetUp's loop notifies three times.
        didFinishLoad();
    }
};

// Sets its source while it is being made, as a screen made from a route does.
struct RouteViewer : kit::PhotoViewController {
    explicit RouteViewer(std::shared_ptr<kit::PhotoSource> source) { setPhotoSource(std::move(source)); }
};

class PhotoViewerTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        source = std::make_shared<TestSource>();
        for (const char* n : { "a.jpg", "b.jpg", "c.jpg" }) source->add(n);
        thumbs = std::make_shared<kit::ThumbsViewController>();
        thumbs->setPhotoSource(source);
        window().setRootViewController(kit::NavigationController::withRoot(thumbs));
    }

    std::shared_ptr<TestSource> source;
    std::shared_ptr<kit::ThumbsViewController> thumbs;
};

TEST_F(PhotoViewerTest, ATappedThumbnailOpensTheViewerOnThatPhoto)
{
    EXPECT_EQ(thumbs->title(), "Holiday");
    ASSERT_EQ(thumbs->thumbnailViews().size(), 3u);
    EXPECT_EQ(thumbs->thumbnailViews()[1]->thumbURL(), "http://f.example/t/b.jpg");
    // Index 3 is past the last photo, so nothing is selected or pushed.
    EXPECT_FALSE(thumbs->selectPhotoAtIndex(3));

    ASSERT_TRUE(thumbs->thumbnailViews()[1]->sendAction());
    auto viewer = topScreen<kit::PhotoViewController>();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->centerPhotoIndex(), 1);
    // The title counts from one: index 1 shows "2 of 3".
    EXPECT_EQ(viewer->title(), "2 of 3");
    EXPECT_EQ(viewer->imageView()->urlPath(), "http://f.example/b.jpg");
    EXPECT_EQ(viewer->captionLabel()->text(), "caption b.jpg");

    EXPECT_TRUE(viewer->nextButton()->sendAction());
    EXPECT_EQ(viewer->title(), "3 of 3");
    // At the last photo the next button is disabled and showNext fails; two showPrevious calls
    // reach index 0, which disables the previous button.
    EXPECT_FALSE(viewer->nextButton()->isEnabled());
    EXPECT_FALSE(viewer->showNext());
    EXPECT_TRUE(viewer->showPrevious());
    EXPECT_TRUE(viewer->showPrevious());
    EXPECT_FALSE(viewer->previousButton()->isEnabled());
}

TEST_F(PhotoViewerTest, APhotoArrivingLaterReachesTheGridAndTheViewer)
{
    ASSERT_TRUE(thumbs->selectPhotoAtIndex(2));
    auto viewer = topScreen<kit::PhotoViewController>();
    ASSERT_TRUE(viewer);
    // A photo added while the viewer shows index 2 changes its count, not its position.
    source->add("d.jpg");
    EXPECT_EQ(viewer->title(), "3 of 4");
    EXPECT_EQ(thumbs->thumbnailViews().size(), 4u);

    auto routed = std::make_shared<RouteViewer>(source);
    // Pushed without animation, so the screen is already showing when the next photo arrives.
    thumbs->navigationController()->pushViewController(routed, false);
    source->add("e.jpg");
    EXPECT_EQ(routed->title(), "1 of 5") << "a source set in the constructor is watched once the screen shows";

    // A single photo shows the source's title.
    auto lone = std::make_shared<TestSource>();
    lone->add("x.jpg");
    // A new source puts the position back to 0, and with one photo the title is the source's
    // title, not a count.
    viewer->setPhotoSource(lone);
    EXPECT_EQ(viewer->title(), "Holiday");
    EXPECT_EQ(viewer->centerPhotoIndex(), 0);
}

}
