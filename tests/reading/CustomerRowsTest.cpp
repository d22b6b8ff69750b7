/*
 * Tests rows made for particular forums. These are a picture row appended to the forum list, a
 * guide and offers thread cell, and a vote badge that sends digg_topic. The fixture maps the forum
 * and thread routes and uses vb40 1.8.0. It can point CQ_RESOURCE_DIR at a res folder under home()
 * holding test pictures, and TearDown restores the variable. Options that switch rows on are given
 * as JSON through setOptions.
 */
#include "core/ForumScreenFixture.h"

#include "kit/base/Device.h"
#include "kit/base/Json.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ImageCache.h"
#include "kit/ui/TableView.h"
#include "reading/ForumTableViewController.h"
#include "rows/ForumTableViewDataSource.h"
#include "rows/ImageItem.h"
#include "rows/ImageItemCell.h"
#include "rows/ThreadSummaryTableItem.h"
#include "rows/ThreadSummaryTableItemCell.h"
#include "reading/ThreadTableViewController.h"
#include "rows/VigiloDiggView.h"
#include "rows/VigiloThreadTitleDiggItem.h"
#include "rows/VigiloThreadTitleDiggItemCell.h"
#include "rows/WanderleafGuideCell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

using cqtest::FakeReply;

// Two packaged pictures, 4 points wide: 30 and 12 high.
const std::string kTallPng("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x1e"
                           "\x08\x02\x00\x00\x00\x84\xde\x28\xd4\x00\x00\x00\x13\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00"
                           "\x47\x0c\xa3\x9c\x81\xe1\x00\x00\x8a\xfb\x77\x89\x70\x36\x12\x78\x00\x00\x00\x00\x49\x45\x4e\x44"
                           "\xae\x42\x60\x82",
    76);
const std::string kLowPng("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x0c"
                          "\x08\x02\x00\x00\x00\xca\xc0\x8b\x44\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00"
                          "\x47\x0c\x83\x8b\x03\x00\xc2\x9e\x2f\xd1\x0e\xbf\x43\x04\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42"
                          "\x60\x82",
    74);

class LinkScreen : public kit::ViewController {
public:
    std::string typeName() const override { return "LinkScreen"; }
};

class CustomerRowsTest : public cqtest::ForumScreenFixture {
protected:
    // Routes and platform are set before each test so open() reaches the standard forum and thread
    // screens.
    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        mapStandardRoutes({ "lk://forumTableView/(initWithForumID:)", "lk://threadTableView/(initWithThreadID:)" });
        navigator().map("lk://promo", [](const std::string&, const kit::Value&) { return std::make_shared<LinkScreen>(); });
        hub().setForumPlatform("vb40");
        hub().setForumVersion("1.8.0");
    }

    void TearDown() override
    {
        // The next test's hub reads its seed database from the resources.
        if (savedResources_)
            ::setenv("CQ_RESOURCE_DIR", savedResources_->c_str(), 1);
        else
            ::unsetenv("CQ_RESOURCE_DIR");
        ForumScreenFixture::TearDown();
    }

    // Replaces the hub's options with the parsed object for each case.
    void setOptions(const std::string& json) { hub().setOptions(kit::Json::parse(json).value()); }

    // A resources folder holding these pictures.
    void package(std::initializer_list<std::pair<const char*, const std::string*>> pictures)
    {
        // Writes each picture under home()/res and remembers the earlier CQ_RESOURCE_DIR so
        // TearDown can put it back. It points the variable at the new folder and empties the image
        // cache, so a picture cached under the same name by an earlier step is not used.
        const auto dir = home() / "res";
        std::filesystem::create_directories(dir);
        for (const auto& [name, bytes] : pictures)
            std::ofstream(dir / name, std::ios::binary) << *bytes;
        if (const char* saved = std::getenv("CQ_RESOURCE_DIR"))
            savedResources_ = saved;
        ::setenv("CQ_RESOURCE_DIR", dir.c_str(), 1);
        kit::ImageCache::shared().removeAll();
    }

    // Wraps a threads array in a get_forum reply with no subforums and total_threads 2.
    static std::string forumReply(const std::string& threads)
    {
        return R"({"success":true,"data":{"forums":[],"total_threads":2,"threads":)" + threads + "}}";
    }

    // The last row of the last section, where an appended picture row is expected.
    std::shared_ptr<kit::Object> lastRow()
    {
        auto table = visibleTable();
        const int section = table->numberOfSections() - 1;
        return table->objectAtIndexPath({ section, table->numberOfRowsInSection(section) - 1 });
    }

    // Gives "title|message" or "(no alert)", so a case can compare one string.
    std::string alertText() const
    {
        auto alert = kit::Window::shared()->topAlert();
        return alert ? alert->title() + "|" + alert->message() : "(no alert)";
    }

    // Builds a fresh cell with title "Lenses", the given count and thread id 42. The cell is kept
    // in cell_ so later steps can reach it and replace its item.
    std::shared_ptr<cq::VigiloDiggView> badge(int count, bool hasDigged)
    {
        cell_ = std::make_shared<cq::VigiloThreadTitleDiggItemCell>();
        cell_->setObject(cq::VigiloThreadTitleDiggItem::make("Lenses", count, 42, hasDigged));
        return cell_->diggView();
    }

    std::shared_ptr<cq::VigiloThreadTitleDiggItemCell> cell_;
    std::optional<std::string> savedResources_;
};

// The picture row appears only when both CQ_APPEND_IMAGE_FORUM and CQ_APPEND_IMAGE_FORUM_LINK_URL
// are set. Its height is the picture's, 30 here. Tapping it opens the link.
TEST_F(CustomerRowsTest, ThePictureRowEndsTheForumListOnlyWithBothOptionsAndOpensItsLink)
{
    package({ { "promo.png", &kTallPng } });
    struct Case {
        const char* options;
        bool row;
    };
    const Case cases[] = {
        { R"({})", false },
        { R"({"CQ_APPEND_IMAGE_FORUM":"promo.png"})", false },
        { R"({"CQ_APPEND_IMAGE_FORUM_LINK_URL":"lk://promo"})", false },
        { R"({"CQ_APPEND_IMAGE_FORUM":"promo.png","CQ_APPEND_IMAGE_FORUM_LINK_URL":"lk://promo"})", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        setOptions(c.options);
        answer("get_forum", forumReply(R"([{"thread_id":"1","thread_title":"One","new_posts":0}])"));
        open("lk://forumTableView/5");
        runUntilIdle();
        auto picture = std::dynamic_pointer_cast<cq::ImageItem>(lastRow());
        ASSERT_EQ(picture != nullptr, c.row);
        if (picture) {
            EXPECT_EQ(picture->imageURL(), "promo.png");
            auto table = visibleTable();
            const kit::IndexPath at { table->numberOfSections() - 1, table->numberOfRowsInSection(table->numberOfSections() - 1) - 1 };
            EXPECT_EQ(table->rectForRowAtIndexPath(at).height, 30);
            ASSERT_TRUE(tapRow(at.section, at.row));
            EXPECT_TRUE(topScreen<LinkScreen>());
            // The first back leaves the link screen, and the one below it leaves the forum list.
            pressBack();
        }
        pressBack();
    }
}

// When the plain name has no file, a device and orientation name is tried. For example, promo on a
// phone in landscape finds promo-iphone-landscape.png and gives 12. A tablet in landscape has no
// such file and gives 0, as missing.png does. "../res/banner.png" also gives 0, although that path
// leads to an existing file.
TEST_F(CustomerRowsTest, ThePictureFollowsTheDeviceAndOrientationWhenItsPlainNameIsMissing)
{
    package({ { "banner.png", &kLowPng }, { "promo-iphone-portrait.png", &kTallPng }, { "promo-iphone-landscape.png", &kLowPng },
        { "promo-ipad-portrait.png", &kLowPng } });
    auto& device = kit::Device::current();
    struct Case {
        const char* name;
        kit::Idiom idiom;
        kit::Orientation orientation;
        double height;
    };
    const Case cases[] = {
        { "banner.png", kit::Idiom::Phone, kit::Orientation::Portrait, 12 },
        { "promo", kit::Idiom::Phone, kit::Orientation::Portrait, 30 },
        { "promo", kit::Idiom::Phone, kit::Orientation::LandscapeRight, 12 },
        { "promo", kit::Idiom::Tablet, kit::Orientation::Portrait, 12 },
        { "promo", kit::Idiom::Tablet, kit::Orientation::LandscapeLeft, 0 },
        { "missing.png", kit::Idiom::Phone, kit::Orientation::Portrait, 0 },
        { "../res/banner.png", kit::Idiom::Phone, kit::Orientation::Portrait, 0 },
    };
    kit::TableView table(kit::Rect { 0, 0, 320, 480 });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device.idiom = c.idiom;
        device.orientation = c.orientation;
        auto item = cq::ImageItem::itemWithImage(c.name, "lk://promo");
        EXPECT_EQ(cq::ImageItemCell::rowHeightForObject(table, *item), c.height);
        cq::ImageItemCell cell;
        cell.setObject(item);
        cell.layoutSubviews();
        // The image view spans the screen width, with the row's height, and centres the picture.
        EXPECT_EQ(cell.imageView2()->frame(), (kit::Rect { 0, 0, device.screenSize().width, c.height }));
        EXPECT_EQ(cell.imageView2()->contentMode(), kit::ContentMode::Center);
    }
    // Device::current is shared, so it is reset for the following tests.
    device.idiom = kit::Idiom::Phone;
    device.orientation = kit::Orientation::Portrait;
}

// Items flagged as guide or offers get the guide cell, plain items get the summary cell, and
// ImageItem gets its own cell. Guide rows are 105 high on a phone and 115 on a tablet. The date
// label sits 175 points in from the right edge at y 85.
TEST_F(CustomerRowsTest, GuideAndOffersThreadsGetTheGuideRowWithItsHeightsFramesAndTitleWeight)
{
    kit::TableView table(kit::Rect { 0, 0, 320, 480 });
    cq::ForumTableViewDataSource source;
    auto guide = cq::ThreadSummaryTableItem::itemWithText("Guide", std::nullopt, "p", "yesterday", 1, false, "");
    guide->setIsWLGuide(true);
    guide->setThreadAvatar("https://forum.example.com/guide.jpg");
    auto offer = cq::ThreadSummaryTableItem::itemWithText("Offer", std::nullopt, "p", "today", 0, false, "");
    offer->setIsWLOffers(true);
    auto plain = cq::ThreadSummaryTableItem::itemWithText("Plain", std::nullopt, "p", "d", 0, false, "");
    const auto& guideCell = kit::TableCellClass::of<cq::WanderleafGuideCell>();
    EXPECT_EQ(source.cellClassForObject(table, *guide), guideCell);
    EXPECT_EQ(source.cellClassForObject(table, *offer), guideCell);
    EXPECT_EQ(source.cellClassForObject(table, *plain), kit::TableCellClass::of<cq::ThreadSummaryTableItemCell>());
    EXPECT_EQ(source.cellClassForObject(table, cq::ImageItem()), kit::TableCellClass::of<cq::ImageItemCell>());

    auto& device = kit::Device::current();
    for (auto [idiom, height, title] : { std::tuple { kit::Idiom::Phone, 105.0, kit::Rect { 85, 15, 240, 40 } },
             std::tuple { kit::Idiom::Tablet, 115.0, kit::Rect { 105, 15, 668, 40 } } }) {
        device.idiom = idiom;
        EXPECT_EQ(guideCell.rowHeight(table, *guide), height);
        cq::WanderleafGuideCell cell;
        cell.setObject(guide);
        cell.layoutSubviews();
        EXPECT_EQ(cell.threadTitleLabel()->frame(), title);
        EXPECT_EQ(cell.threadDateLabel()->frame(), (kit::Rect { device.screenSize().width - 175, 85, 170, 16 }));
    }
    device.idiom = kit::Idiom::Phone;

    // A reused cell takes the weight of its new item.
    cq::WanderleafGuideCell cell;
    cell.setObject(guide);
    // A guide title is bold 14. Reused for an offer, it becomes system 16 and the picture URL is
    // cleared, because that item has no thread avatar.
    EXPECT_EQ(cell.threadTitleLabel()->font(), kit::Font::boldSystem(14));
    EXPECT_EQ(cell.threadImage()->urlPath(), "https://forum.example.com/guide.jpg");
    cell.setObject(offer);
    EXPECT_EQ(cell.threadTitleLabel()->text(), "Offer");
    EXPECT_EQ(cell.threadTitleLabel()->font(), kit::Font::system(16));
    EXPECT_EQ(cell.threadDateLabel()->text(), "today");
    EXPECT_EQ(cell.threadImage()->urlPath(), "");
}

// An item already voted on hides the tap area and sends nothing. Otherwise two taps send one
// digg_topic for thread 42, and the image gives way to the activity view until the reply. The
// count then becomes the reply's diggs (5), stays 4 when the reply has none, or stays 4 with an
// Error alert on a refusal. Tapping stays allowed in every case.
TEST_F(CustomerRowsTest, AVoteIsOneTapAtATimeAndKeepsTheCountUnlessTheForumGivesANewOne)
{
    struct Case {
        const char* name;
        bool hasDigged;
        const char* reply;
        int count;
        const char* alert;
    };
    const Case cases[] = {
        { "already voted", true, nullptr, 4, "(no alert)" },
        { "counted", false, R"({"success":true,"data":{"diggs":5}})", 5, "(no alert)" },
        { "no count in the reply", false, R"({"success":true,"data":{}})", 4, "(no alert)" },
        { "refused", false, R"({"success":false,"message":"You cannot vote."})", 4, "Error|You cannot vote." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no recorded requests and holds its vote, so the in-progress state
        // can be seen.
        transport().clearRequests();
        transport().setHolding(true);
        // The already-voted case sets no reply because nothing should be sent.
        if (c.reply)
            answer("digg_topic", c.reply);
        auto view = badge(4, c.hasDigged);
        EXPECT_EQ(view->tapArea()->isHidden(), c.hasDigged);
        view->tapArea()->sendAction();
        view->tapArea()->sendAction();
        const auto sent = transport().requestsFor("digg_topic");
        if (c.hasDigged) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << "a second tap while the vote runs sends nothing";
        EXPECT_EQ(sent[0].url, kRequestURL);
        EXPECT_EQ(sent[0].formFields(), (std::vector<kit::FormField> { { "cmd", "digg_topic" }, { "threadid", "42" } }));
        EXPECT_TRUE(view->diggImageView()->isHidden());
        EXPECT_FALSE(view->diggActivityView()->isHidden());
        transport().releaseAllHeld();
        runUntilIdle();
        EXPECT_EQ(view->diggCount(), c.count);
        EXPECT_EQ(view->diggCountView()->text(), std::to_string(c.count));
        EXPECT_FALSE(view->diggImageView()->isHidden());
        EXPECT_TRUE(view->diggActivityView()->isHidden());
        EXPECT_TRUE(view->allowTap()) << "the forum decides whether another vote counts";
        EXPECT_EQ(alertText(), c.alert);
        // The alert is closed so the next case's alertText starts from none.
        if (kit::Window::shared()->topAlert())
            pressAlertButton("OK");
    }
}

// Replacing the item while a vote is pending destroys the old badge without cancelling its
// request. The cell then holds exactly one badge, with the new count 9 and not voting.
TEST_F(CustomerRowsTest, ABadgeReplacedByTheNextItemLetsItsVoteRunOnAndShowsNone)
{
    transport().setHolding(true);
    auto first = badge(4, false);
    first->tapArea()->sendAction();
    ASSERT_EQ(transport().pendingCount(), 1u);
    std::weak_ptr<cq::VigiloDiggView> gone = first;
    first.reset();
    cell_->setObject(cq::VigiloThreadTitleDiggItem::make("Other", 9, 43, false));
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(transport().cancelledCount(), 0u) << "the vote, which the forum may have, runs to its end";
    const auto& views = cell_->contentView()->subviews();
    EXPECT_EQ(std::count_if(views.begin(), views.end(), [](const auto& v) { return std::dynamic_pointer_cast<cq::VigiloDiggView>(v) != nullptr; }), 1)
        << "one badge";
    EXPECT_EQ(cell_->diggView()->diggCount(), 9);
    EXPECT_FALSE(cell_->diggView()->isVoting());
}

// The title row is 65 high. The title starts at x 70 and is the 320-point width minus 85, beside a
// 50x50 badge at 5,5. On summary rows the small badge has no tap area and sits at 3,50, 35x35. A
// reused row whose new item has no diggs loses the badge.
TEST_F(CustomerRowsTest, TheTitleRowAndTheBadgeAreLaidOutByTheScreensWidth)
{
    auto view = badge(12, false);
    EXPECT_EQ(cq::VigiloThreadTitleDiggItemCell::rowHeightForObject(kit::TableView(), cq::VigiloThreadTitleDiggItem()), 65);
    cell_->layoutSubviews();
    EXPECT_EQ(cell_->threadTitleLabel()->frame(), (kit::Rect { 70, 10, 320 - 85, 40 }));
    EXPECT_EQ(view->frame(), (kit::Rect { 5, 5, 50, 50 }));
    EXPECT_EQ(cell_->threadTitleLabel()->text(), "Lenses");
    EXPECT_EQ(cell_->backgroundView()->backgroundColor(), kit::Color::rgb(228, 230, 235));
    EXPECT_EQ(view->diggCountView()->frame(), (kit::Rect { 0, 8, 52, 20 }));
    EXPECT_EQ(view->votesLabel()->text(), "Votes");

    // The lists' small badge: no taps, and a reused cell keeps none of it.
    cq::ThreadSummaryTableItemCell row;
    auto voted = cq::ThreadSummaryTableItem::itemWithText("T", std::nullopt, "p", "d", 1, false, "");
    voted->setDiggs(3);
    voted->setThreadPosts("8");
    row.setObject(voted);
    ASSERT_TRUE(row.diggView());
    EXPECT_TRUE(row.diggView()->isSmall());
    EXPECT_TRUE(row.diggView()->tapArea()->isHidden());
    EXPECT_EQ(row.diggView()->frame(), (kit::Rect { 3, 50, 35, 35 }));
    EXPECT_EQ(row.diggView()->diggCountView()->text(), "3");
    EXPECT_EQ(row.threadPosts()->cornerRadius(), cq::ThreadSummaryTableItemCell::kPostsCornerRadius);
    row.setObject(cq::ThreadSummaryTableItem::itemWithText("U", std::nullopt, "p", "d", 0, false, ""));
    EXPECT_EQ(row.diggView(), nullptr);
    EXPECT_FALSE(row.hasDiggView());
}

// The vote row appears at 0,0 only with CQ_VIGILO_APP set and show_diggs true in the reply. It
// takes its title from the URL's title parameter, 7 from digg_count, and 42 from the path.
// has_digged true hides its tap area.
TEST_F(CustomerRowsTest, TheThreadOpensWithTheVoteRowOnlyOnACustomerForumThatShowsVotes)
{
    struct Case {
        const char* options;
        bool showDiggs;
        bool voteRow;
    };
    const Case cases[] = {
        { R"({"CQ_VIGILO_APP":1})", true, true },
        { R"({"CQ_VIGILO_APP":1})", false, false },
        { R"({})", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.options) + (c.showDiggs ? " shown" : ""));
        setOptions(c.options);
        // Only show_diggs changes between cases, and the vote count and has_digged stay fixed.
        answer("get_thread", std::string(R"({"success":true,"data":{"total_posts":1,"page":1,"digg_count":7,"has_digged":true,)")
                + R"("show_diggs":)" + (c.showDiggs ? "true" : "false")
                + R"(,"posts":[{"post_id":"1","post_content":"Hello","post_username":"ann"}]}})");
        open("lk://threadTableView/42?title=Lenses");
        runUntilIdle();
        auto table = visibleTable();
        ASSERT_TRUE(table);
        auto vote = std::dynamic_pointer_cast<cq::VigiloThreadTitleDiggItem>(table->objectAtIndexPath({ 0, 0 }));
        ASSERT_EQ(vote != nullptr, c.voteRow);
        if (vote) {
            EXPECT_EQ(vote->threadTitle(), "Lenses");
            EXPECT_EQ(vote->diggs(), 7);
            EXPECT_EQ(vote->threadID(), 42);
            EXPECT_TRUE(vote->hasDigged());
            auto cell = std::dynamic_pointer_cast<cq::VigiloThreadTitleDiggItemCell>(table->cellForRowAtIndexPath({ 0, 0 }));
            ASSERT_TRUE(cell);
            EXPECT_TRUE(cell->diggView()->tapArea()->isHidden());
        }
        pressBack();
    }
}

}
