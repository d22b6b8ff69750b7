#include "app/ConsoleFixture.h"
#include "support/PostBodyScreen.h"

#include "kit/base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cqtest::PageController;
using cqtest::PostsController;

class StyledTextDrawerTest : public ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        presenter_->setColumns(60);
        cq::LKTableView::install();
        navigator().map("*", [](const std::string& url, const kit::Value&) { return std::make_shared<PageController>(url); });
    }

    std::shared_ptr<PostsController> showPost(const std::string& html)
    {
        // The 9 passed here is the suffix of the imageThumbnailClicked-9 notification that the
        // picture tests observe.
        auto body = cq::LKStyledText::textFromXHTML(html, true, true, 9, {}, {}, {}, {});
        auto screen = std::make_shared<PostsController>(body);
        // The lambda captures the screen, so the route hands back this same instance and the test
        // can inspect it later.
        navigator().map("lk://post", [screen](const std::string&, const kit::Value&) { return screen; });
        open("lk://post");
        runUntilIdle();
        return screen;
    }
};

TEST_F(StyledTextDrawerTest, APostShowsItsLinksAndPicturesNumbered)
{
    showPost(R"(Read <a href="http://other.example/page">this</a> now<img src="http://f.example/cat.jpg"/>)");
    const std::string shown = frame();
    EXPECT_NE(shown.find("Read this[1] now"), std::string::npos) << shown;
    // The picture shows as its file name and takes the number after the link's.
    EXPECT_NE(shown.find("[image: cat.jpg][2]"), std::string::npos) << shown;
}

TEST_F(StyledTextDrawerTest, FollowingALinkTapsItInItsRow)
{
    auto screen = showPost(R"(Read <a href="http://other.example/page">this</a> now)");
    EXPECT_EQ(run("link 1"), "");
    auto page = topScreen<PageController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->url, "http://other.example/page");
    // Following a plain link also records one "skipped" action on the post's row.
    EXPECT_EQ(screen->rowActions, (std::vector<std::string> { "skipped" }));
}

TEST_F(StyledTextDrawerTest, ChoosingAPictureTellsTheScreenOfTheSeed)
{
    auto screen = showPost(R"(<img src="http://f.example/cat.jpg"/>)");
    std::vector<std::string> images;
    // The observer stays registered while token is held, which is the whole test; it collects the
    // URL each notification carries.
    auto token = kit::NotificationCenter::defaultCenter().addObserver("imageThumbnailClicked-9",
        [&](const kit::Notification& n) { images.push_back(n.object.stringValue()); });
    EXPECT_EQ(run("link 1"), "");
    EXPECT_EQ(images, (std::vector<std::string> { "http://f.example/cat.jpg" }));
    EXPECT_EQ(screen->rowActions, (std::vector<std::string> { "skipped" }));
}

TEST_F(StyledTextDrawerTest, ALinkAroundAPictureOpensTheLinkNotThePicture)
{
    auto screen = showPost(R"(<a href="http://other.example/page"><img src="http://f.example/cat.jpg"/></a> and more)");
    std::vector<std::string> images;
    auto token = kit::NotificationCenter::defaultCenter().addObserver("imageThumbnailClicked-9",
        [&](const kit::Notification& n) { images.push_back(n.object.stringValue()); });
    // The picture keeps a number of its own; the link's comes after its content.
    const std::string shown = frame();
    ASSERT_NE(shown.find("[image: cat.jpg][1]"), std::string::npos) << shown;
    // The link's number follows the number of the picture it wraps.
    ASSERT_NE(shown.find("[2] and more"), std::string::npos) << shown;
    EXPECT_EQ(run("link 2"), "") << shown;
    auto page = topScreen<PageController>();
    ASSERT_TRUE(page) << shown;
    EXPECT_EQ(page->url, "http://other.example/page");
    EXPECT_TRUE(images.empty());
    // Unlike a plain link, a link around a picture records no row action and sends no picture
    // notification.
    EXPECT_TRUE(screen->rowActions.empty());
}

TEST_F(StyledTextDrawerTest, AHostileLinkOpensNothing)
{
    auto screen = showPost(R"html(<a href="javascript:alert(1)">x</a>)html");
    run("link 1");
    // A javascript: href pushes nothing; the post stays the visible screen.
    EXPECT_EQ(visibleScreen(), screen);
}

}
