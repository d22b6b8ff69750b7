#include "CommunityFixture.h"

#include "community/OnlineTableViewController.h"
#include "core/ForumTableItem.h"
#include "kit/base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::ForumTableItem;
using cq::OnlineTableViewController;
using cqtest::FakeReply;

// Empty screen that the profile routes build, so that a tap on a row can be checked without
// opening a real profile.
class ProfileStandIn : public kit::ViewController {
public:
    std::string typeName() const override { return "ProfileStandIn"; }
};

class OnlineScreenTest : public cqtest::CommunityFixture {
protected:
    void SetUp() override
    {
        CommunityFixture::SetUp();
        mapStandardRoutes({ "lk://online" });
        for (const char* pattern : { "lk://profile", "lk://profileNormal/(initWithUserID:)" })
            navigator().map(pattern, [](const std::string&, const kit::Value&) { return std::make_shared<ProfileStandIn>(); });
    }

    // The reply is queued before the open so that the first load finds it; the result is null when
    // the top screen is not the online controller, which callers assert on.
    std::shared_ptr<OnlineTableViewController> openOnline(const std::string& reply)
    {
        transport().replyToCommand("online", FakeReply::json(reply));
        open("lk://online");
        runUntilIdle();
        return topScreen<OnlineTableViewController>();
    }
};

// Rows keep reply order inside a section. ASCII letters group without regard to case ("Alice" and
// "alfred" under A), while digits, underscore, an empty name and non-ASCII first letters all land
// in "#", which sorts before the letters.
TEST_F(OnlineScreenTest, UsersAreGroupedByTheirFirstLetterUnderACountOfUsersAndGuests)
{
    auto online = openOnline(R"({"success":true,"pm_notices":2,"sub_notices":1,"data":{"num_guests":1,"users":[
        {"username":"zed","userid":1},{"username":"Alice","userid":2},{"username":"42nd Street","userid":3},
        {"username":"\u00c9mile","userid":4},{"username":"alfred","userid":5},{"username":"","userid":6},
        {"username":"_under","userid":7},{"username":"\u0131lgaz","userid":8}]}})");
    ASSERT_TRUE(online);

    EXPECT_EQ(sections(), (std::vector<std::string> {
                              "8 users; 1 guest:",
                              "#: 42nd Street, \u00c9mile, , _under, \u0131lgaz",
                              "A: Alice, alfred",
                              "Z: zed",
                          }));
    EXPECT_EQ(online->title(), "Online");
    EXPECT_EQ(online->navigationItem().title(), "Who's Online");
    EXPECT_EQ(online->tabBarItem()->image(), "tabEye.png");
    // The index lists 27 titles, and "Z" must be tappable since a Z section exists.
    ASSERT_EQ(visibleTable()->dataSource()->sectionIndexTitles(*visibleTable()).size(), 27u);
    EXPECT_TRUE(visibleTable()->tapSectionIndexTitle("Z"));
    // The load posts only the command name, with no other form fields.
    EXPECT_EQ(formOf(last()), (Fields { { "cmd", "online" } }));
}

// The header uses "user"/"guest" for one and the plural otherwise, and it drops the guest part
// when there are no guests, including the negative count -1.
TEST_F(OnlineScreenTest, TheHeaderCountsInTheSingularAndPlural)
{
    struct Case {
        const char* users;
        int guests;
        const char* header;
    } cases[] = {
        { R"([{"username":"ann","userid":1}])", 0, "1 user:" },
        { R"([{"username":"ann","userid":1},{"username":"bo","userid":2}])", -1, "2 users:" },
        { R"([])", 2, "0 users; 2 guests:" },
        { R"([{"username":"ann","userid":1}])", 1, "1 user; 1 guest:" },
    };
    // One reply per load, in turn: the opening and a pull for each further case.
    for (const auto& c : cases)
        transport().replyToCommand("online", FakeReply::json(std::string(R"({"success":true,"data":{"num_guests":)")
                                                 + std::to_string(c.guests) + R"(,"users":)" + c.users + "}}"));
    // The opening load takes the first queued reply, and each later pull takes the next.
    open("lk://online");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (i > 0) {
            ASSERT_TRUE(pullToRefresh());
        }
        runUntilIdle();
        ASSERT_FALSE(sections().empty());
        const std::string header = cases[i].header;
        // Only the header's prefix is compared, because the rest of the first section string holds
        // the rows.
        EXPECT_EQ(sections().front().substr(0, header.size()), header) << cases[i].users;
    }
}

// With no users the header section still carries one row with an empty title, so the string ends
// in ": ".
TEST_F(OnlineScreenTest, AnEmptyListShowsOneEmptyRowUnderTheHeader)
{
    openOnline(R"({"success":true,"data":{"num_guests":0,"users":[]}})");
    EXPECT_EQ(sections(), (std::vector<std::string> { "0 users: " }));
}

// All four users fall under "M", which is section 1, after the header section 0. A row flagged
// "me" opens the own profile. A user ID given as a number or as a digit string opens that user's
// profile. An ID with path characters gets no URL. Only the https avatar is kept: null,
// "javascript:" and "file:" avatars all become the packaged placeholder.
TEST_F(OnlineScreenTest, RowsOpenTheOwnOrTheUsersProfileAndShowOnlyWebOrPackagedAvatars)
{
    openOnline(R"json({"success":true,"data":{"num_guests":0,"users":[
        {"username":"me","userid":9,"me":true,"avatarurl":"https://forum.example.com/a/9.png"},
        {"username":"mo","userid":"12","avatarurl":null},
        {"username":"mu","userid":"12/../../x","avatarurl":"javascript:alert(1)"},
        {"username":"my","userid":14,"avatarurl":"file:///etc/passwd"}]}})json");

    std::vector<std::string> urls, images;
    for (int row = 0; row < 4; ++row) {
        auto item = itemAt<ForumTableItem>(1, row);
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->largeImage());
        urls.push_back(item->URL());
        images.push_back(item->imageURL());
    }
    EXPECT_EQ(urls, (std::vector<std::string> { "lk://profile", "lk://profileNormal/12", "", "lk://profileNormal/14" }));
    EXPECT_EQ(images, (std::vector<std::string> { "https://forum.example.com/a/9.png", "bundle://noavatar.png",
                          "bundle://noavatar.png", "bundle://noavatar.png" }));

    ASSERT_TRUE(tapRowTitled("mo"));
    ASSERT_TRUE(topScreen<ProfileStandIn>());
    EXPECT_EQ(navigator().URLForViewController(*visibleScreen()), "lk://profileNormal/12");
}

// Three replies are queued for three loads: a success, a refusal and a connection failure. Only
// the success posts "setCounts", so the badge counts move once.
TEST_F(OnlineScreenTest, ARefusedOrFailedReloadKeepsTheListAndOnlySuccessPostsCounts)
{
    transport().replyToCommand("online",
        FakeReply::json(R"({"success":true,"pm_notices":3,"data":{"num_guests":0,"users":[{"username":"ann","userid":1}]}})"));
    transport().replyToCommand("online", FakeReply::json(R"({"success":false,"message":"Not now","pm_notices":0})"));
    transport().replyToCommand("online", FakeReply::connectionFailure("offline", true));
    watch({ "setCounts" });
    open("lk://online");
    runUntilIdle();
    EXPECT_EQ(posted, (std::vector<std::string> { "setCounts" }));

    ASSERT_TRUE(pullToRefresh());
    runUntilIdle();
    EXPECT_EQ(alertText(), "Error: Not now");
    EXPECT_EQ(posted.size(), 1u) << "a refused reply leaves the badges alone";
    EXPECT_EQ(sections(), (std::vector<std::string> { "1 user:", "A: ann" }));
    pressAlertButton("OK");

    // The right bar button reloads just as a pull does, and it gets the third reply, the
    // connection failure.
    ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
    runUntilIdle();
    EXPECT_EQ(alertText(), "Error: Connection error: offline");
    EXPECT_EQ(sections(), (std::vector<std::string> { "1 user:", "A: ann" }));
    // After a failure the loading view must be gone, or the screen would stay blocked with the old
    // list underneath.
    EXPECT_FALSE(topScreen<OnlineTableViewController>()->loadingView());
}

// The first reload's reply is delayed by two time units and the second's answers at once. After
// the clock moves three units, the late reply has also arrived, yet the table must show only the
// newer list ("cy").
TEST_F(OnlineScreenTest, ARefreshDropsTheListStillOnItsWay)
{
    auto screen = openOnline(R"({"success":true,"data":{"num_guests":0,"users":[{"username":"ann","userid":1}]}})");
    ASSERT_TRUE(screen);
    // The reply left over from the opening is cleared so that the two reloads get exactly the two
    // replies queued next.
    transport().clearRepliesToCommand("online");
    // Who was online before answers late, after who is online now.
    transport().replyToCommand("online",
        FakeReply::json(R"({"success":true,"data":{"num_guests":0,"users":[{"username":"bob","userid":2}]}})").after(2));
    transport().replyToCommand("online",
        FakeReply::json(R"({"success":true,"data":{"num_guests":0,"users":[{"username":"cy","userid":3}]}})"));
    screen->reloadPressed();
    screen->reloadPressed();
    runUntilIdle();
    advance(3);
    runUntilIdle();
    EXPECT_EQ(sections(), (std::vector<std::string> { "1 user:", "C: cy" }));
}

// Holding keeps the first request pending, so the screen is still loading when the pull comes, and
// the pull must not send a second request.
TEST_F(OnlineScreenTest, APullWhileLoadingSendsNothingMore)
{
    transport().setHolding(true);
    open("lk://online");
    ASSERT_EQ(transport().requestsFor("online").size(), 1u);
    ASSERT_TRUE(topScreen<OnlineTableViewController>()->loadingView());
    pullToRefresh();
    EXPECT_EQ(transport().requestsFor("online").size(), 1u);
}

}
