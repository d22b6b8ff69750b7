#include "LauncherFixture.h"

#include "PngWriter.h"

#include "community/HomeViewController.h"
#include "community/LauncherIcon.h"
#include "community/LauncherRecords.h"
#include "core/BuildSettings.h"
#include "core/ForumOpener.h"
#include "core/ReplyHandler.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/UserDefaults.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cq::HomeViewController;
using cq::LauncherRecords;
using cqtest::FakeReply;
using cqtest::FakeRequest;

// Builds encoded PNG bytes for a width×height image whose 4-bytes-per-pixel buffer is filled with
// 120. For example, 2×3 gives a 24-byte buffer before encoding. These bytes feed icon decoding,
// and the tests compare them with stored icon data.
kit::Bytes png(int width, int height)
{
    const std::string bytes = sample::PngWriter::encode(width, height,
        std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 120));
    // Copies the encoded string into `kit::Bytes`, so the result can go straight into a record's
    // `forumIcon` or be compared with `data()` later.
    return kit::Bytes(bytes.begin(), bytes.end());
}

// Builds a successful count answer. For example, `counts(3, 2)` yields
// `{"success":true,"data":{"pm_notices":3,"sub_notices":2}}`, which the tests expect to become a
// badge of 5 when both kinds are included.
std::string counts(int pm, int sub)
{
    return R"({"success":true,"data":{"pm_notices":)" + std::to_string(pm) + R"(,"sub_notices":)" + std::to_string(sub) + "}}";
}

// Fixture helpers for seeding launcher records and forum state, opening the home screen and
// reading its tiles back as plain strings.
class LauncherTest : public cqtest::LauncherFixture {
protected:
    // A launcher record of a forum tile; `sub` 0 for none.
    static kit::Value tileRecord(int forumID, const std::string& name, int page, int pos, int sub = 0)
    {
        kit::Value r = kit::Value::object();
        r.set("forumName", name);
        // The host pattern must match the URLs that tests script replies for; count requests go to
        // this URL plus `/colloquo/request.php`.
        r.set("forumURL", "https://f" + std::to_string(forumID) + ".example.com");
        r.set("forumID", forumID);
        if (sub)
            r.set("subforumID", std::to_string(sub));
        r.set("page", page);
        r.set("pos", pos);
        return r;
    }

    void saveRecords(std::initializer_list<kit::Value> records)
    {
        kit::Value array = kit::Value::array();
        for (const auto& r : records)
            array.push(r);
        // Writes under the same key the controller reads when it opens, so this must run before
        // `openHome`. The records replace any earlier array.
        defaults().setObject(LauncherRecords::kDefaultsKey, array);
    }

    // A favourite forum that the store knows and whose member signed in.
    void knownForum(int forumID, const std::string& favs = "-1")
    {
        const std::string url = "https://f" + std::to_string(forumID) + ".example.com";
        // Caches the store row with no icon. Tests show that a forum with credentials but no row,
        // or a row but no credentials, is never asked for counts.
        ASSERT_TRUE(hub().cacheForumInfo(forumID, "Forum " + std::to_string(forumID), url, favs, std::nullopt));
        ASSERT_TRUE(hub().saveCredentials(forumID, "ann", "secret"));
    }

    void usePush()
    {
        ASSERT_TRUE(hub().savePushCredentials("pushann", "pushpass"));
        // The two token bytes later appear in the push report's `token` field as `<abcd>`.
        hub().initPushWithToken(kit::Bytes { 0xab, 0xcd });
        runUntilIdle();
        // Registration traffic is dropped so later request counts see only what the launcher
        // sends.
        transport().clearRequests();
    }

    void preferences(bool poll, bool pms, bool subs)
    {
        defaults().setObject("CQ_POLL_FAVORITES", poll);
        defaults().setObject("CQ_INCLUDE_PMS", pms);
        defaults().setObject("CQ_INCLUDE_SUBS", subs);
        // The hub rereads the flags only after all three are written, so a test's next refresh
        // sees the full set together.
        hub().readPreferences();
    }

    std::shared_ptr<HomeViewController> openHome()
    {
        // Drains the loop before returning, so the first refresh's count requests and any
        // immediately scripted replies have already landed.
        open("lk://home", {}, false);
        runUntilIdle();
        // The cast yields null if the navigator's object is not a `HomeViewController`; every test
        // checks this with `ASSERT_TRUE` before using it.
        return std::dynamic_pointer_cast<HomeViewController>(navigator().objectForURL("lk://home"));
    }

    // The tiles' titles with their badges, page by page: "Title(3)".
    static std::vector<std::vector<std::string>> tiles(const HomeViewController& home)
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& page : home.launcherView()->pages()) {
            out.emplace_back();
            for (const auto& tile : page)
                out.back().push_back(tile->title() + (tile->badgeNumber() ? "(" + std::to_string(tile->badgeNumber()) + ")" : ""));
        }
        return out;
    }

    std::shared_ptr<kit::LauncherItem> tileTitled(const HomeViewController& home, const std::string& title)
    {
        for (const auto& page : home.launcherView()->pages())
            for (const auto& tile : page)
                if (tile->title() == title)
                    return tile;
        // On no match this records a non-fatal failure and returns null, so callers assert on the
        // result before using it.
        ADD_FAILURE() << "no tile " << title;
        return nullptr;
    }

    std::vector<FakeRequest> iconRequests()
    {
        std::vector<FakeRequest> out;
        for (const auto& r : transport().requests())
            if (r.url == central() + "/icon.php")
                out.push_back(r);
        return out;
    }

    std::string rightButton()
    {
        auto item = visibleScreen()->navigationItem().rightBarButtonItem();
        if (!item)
            return "none";
        // The button has three states: `none` when there is no item, `spinner` when it holds a
        // custom view (as while a refresh is running), and otherwise its title, such as `Refresh`
        // or `Done`.
        return item->customView() ? "spinner" : item->displayTitle();
    }
};

TEST_F(LauncherTest, TheFirstStartMakesTheThreeBuiltInTilesAndStoresTheSupportForum)
{
    // No records are saved, so this is the first-start path that builds the built-in tiles.
    auto home = openHome();
    ASSERT_TRUE(home);
    EXPECT_EQ(tiles(*home), (std::vector<std::vector<std::string>> { { "Forum Browser", "Settings", "Support" } }));
    const auto& page = home->launcherView()->pages()[0];
    EXPECT_EQ(page[0]->url(), "lk://categoryBrowser");
    EXPECT_EQ(page[1]->url(), "lk://settings");
    EXPECT_EQ(page[2]->url(), "lk://forumTabBar/1");
    // The browser and settings tiles cannot be deleted; the support forum tile can.
    EXPECT_FALSE(page[0]->canDelete());
    EXPECT_FALSE(page[1]->canDelete());
    EXPECT_TRUE(page[2]->canDelete());
    EXPECT_EQ(home->title(), "Colloquo");

    auto saved = defaults().objectForKey(LauncherRecords::kDefaultsKey);
    ASSERT_EQ(saved.size(), 3u);
    // The saved forumIDs 0, -1 and 1 identify the browser, settings and support tiles in that
    // order, and the support tile sits at pos 2.
    EXPECT_EQ(saved[0]["forumID"].intValue(), 0);
    EXPECT_EQ(saved[1]["forumID"].intValue(), -1);
    EXPECT_EQ(saved[2]["forumID"].intValue(), 1);
    EXPECT_EQ(saved[2]["forumURL"].string(), central() + "/forum");
    EXPECT_EQ(saved[2]["pos"].intValue(), 2);

    auto support = hub().getForumInfoForForumID(1);
    EXPECT_EQ(support["name"].string(), "Colloquo Support");
    EXPECT_EQ(support["forumURL"].string(), central() + "/forum");
    EXPECT_EQ(support["favs"].string(), "-1");
    // Only the support forum gets a store row; the browser tile's ID 0 has none.
    EXPECT_FALSE(hub().getForumInfoForForumID(0).isObject());
}

TEST_F(LauncherTest, TheGridTakesItsColumnsAndFrameFromTheDevice)
{
    struct Case {
        kit::Idiom idiom;
        kit::Orientation orientation;
        // Expected grid column count for each device idiom and orientation.
        int columns;
    } cases[] = {
        { kit::Idiom::Phone, kit::Orientation::Portrait, 3 },
        { kit::Idiom::Phone, kit::Orientation::LandscapeLeft, 6 },
        { kit::Idiom::Tablet, kit::Orientation::Portrait, 4 },
        { kit::Idiom::Tablet, kit::Orientation::LandscapeRight, 5 },
    };
    auto home = openHome();
    ASSERT_TRUE(home);
    for (const auto& c : cases) {
        // The same controller is reused for every case. `updateRotate` is called directly after
        // the device changes so the grid recomputes from the new values.
        kit::Device::current().idiom = c.idiom;
        kit::Device::current().orientation = c.orientation;
        home->updateRotate();
        const auto screen = kit::Device::current().screenSize();
        EXPECT_EQ(home->launcherView()->columnCount(), c.columns);
        // The launcher view's height is the screen height less 64, and the scroll view's height is
        // 20 points shorter again.
        EXPECT_EQ(home->launcherView()->frame(), (kit::Rect { 0, 0, screen.width, screen.height - 20 - 44 }));
        EXPECT_EQ(home->launcherView()->scrollView()->frame(), (kit::Rect { 0, 0, screen.width, screen.height - 20 - 64 }));
    }
}

TEST_F(LauncherTest, RecordsBecomeTilesInTheirPagesEvenWhenDamaged)
{
    // A support-forum record with a sub-forum and its own `iconTitle`, which becomes the tile's
    // title.
    kit::Value support = tileRecord(1, "Colloquo Support", 0, 0, 33);
    support.set("iconTitle", "Support: News");
    // Both the page and the position are far out of range.
    kit::Value far = tileRecord(12, "Far away", 1000000, -5);
    kit::Value junk = tileRecord(13, "Junk", 0, 1);
    // `forumID` is overwritten with a non-numeric string.
    junk.set("forumID", "13; drop");
    kit::Value icon = tileRecord(14, "Pictured", 0, 2);
    icon.set("forumIcon", png(100, 50));
    // Six records in all: the browser and the support record both claim page 0 pos 0, and `Odd`
    // has an unknown negative ID. Neither `Junk` nor `Odd` is expected on page 0.
    saveRecords({ tileRecord(0, "Forum Browser", 0, 0), support, far, junk, icon, tileRecord(-7, "Odd", 0, 3) });
    auto home = openHome();
    ASSERT_TRUE(home);

    // Out-of-range pages and positions are brought into range: the far
    // record lands on the last page there can be (one per record).
    const auto& pages = home->launcherView()->pages();
    ASSERT_EQ(pages.size(), 6u);
    // The support tile comes before the browser tile even though both saved pos 0.
    EXPECT_EQ(tiles(*home)[0], (std::vector<std::string> { "Support: News", "Forum Browser", "Pictured" }));
    EXPECT_EQ(tiles(*home)[5], (std::vector<std::string> { "Far away" }));
    // The support forum's tile keeps its sub-forum.
    EXPECT_EQ(pages[0][0]->url(), "lk://forumTabBar/1-33");
    // A record with no `forumIcon` falls back to `kNoIconImage`.
    EXPECT_EQ(pages[5][0]->image(), LauncherRecords::kNoIconImage);
    ASSERT_TRUE(pages[0][2]->rawImage());
    // The 100×50 picture is scaled to 64×32: the longer side becomes 64 and the aspect ratio is
    // kept.
    EXPECT_EQ(pages[0][2]->rawImage()->width(), 64);
    EXPECT_EQ(pages[0][2]->rawImage()->height(), 32);
}

TEST_F(LauncherTest, IconBytesMakeAPictureOnlyWhenTheyAreASmallEnoughImage)
{
    struct Case {
        kit::Bytes bytes;
        int width;
        int height;
    } cases[] = {
        { png(200, 100), 64, 32 },
        { png(30, 90), 21, 64 },
        { png(64, 64), 64, 64 },
        { png(16, 8), 16, 8 },
        { kit::Bytes { '<', 'h', 't', 'm', 'l', '>' }, 0, 0 },
        { {}, 0, 0 },
        { kit::Bytes(cq::LauncherIcon::kMaxBytes + 1, 0), 0, 0 },
    };
    for (const auto& c : cases) {
        auto icon = cq::LauncherIcon::fromBytes(c.bytes);
        // A width of 0 marks a case that is expected to produce no icon.
        if (!c.width) {
            EXPECT_FALSE(icon) << c.bytes.size() << " bytes";
            continue;
        }
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->width(), c.width);
        EXPECT_EQ(icon->height(), c.height);
    }
}

TEST_F(LauncherTest, TwoTilesOfOneForumAskOnceAndTheFirstTileWearsTheBadge)
{
    knownForum(12);
    // Both tiles belong to forum 12, and the first one also carries sub-forum 40.
    saveRecords({ tileRecord(12, "Twelve", 0, 0, 40), tileRecord(12, "Twelve", 0, 1), tileRecord(0, "Forum Browser", 0, 2) });
    transport().replyToCommand("get_new_updates", FakeReply::json(counts(3, 2)));
    auto home = openHome();
    ASSERT_TRUE(home);

    auto requests = transport().requestsFor("get_new_updates");
    // The two tiles of one forum share a single count request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].url, "https://f12.example.com/colloquo/request.php");
    // The user name and password come from `knownForum`, and `fid` is the forum ID.
    EXPECT_EQ(formOf(requests[0]),
        (Fields { { "cmd", "get_new_updates" }, { "username", "ann" }, { "password", "secret" }, { "fid", "12" } }));
    EXPECT_TRUE(iconRequests().empty()) << "the appearance refresh fetches no icons";
    // Only the first tile in page order shows the badge. With the fixture's starting preferences
    // both counts add up to 3+2 = 5, and the app icon badge shows the same total.
    EXPECT_EQ(tiles(*home)[0], (std::vector<std::string> { "Twelve(5)", "Twelve", "Forum Browser" }));
    EXPECT_EQ(home->totalNotifications(), 5);
    EXPECT_EQ(kit::Application::shared().iconBadgeNumber(), 5);
    EXPECT_EQ(rightButton(), "Refresh");

    // The refresh button also fetches icons: one per forum.
    transport().clearRequests();
    // Unlike the refresh on opening, a press on `Refresh` also fetches icons: one per forum,
    // however many tiles it has.
    ASSERT_TRUE(pressBarButton("Refresh"));
    runUntilIdle();
    auto icons = iconRequests();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].fields, (std::vector<kit::FormField> { { "id", "12" } }));
}

TEST_F(LauncherTest, TheBadgeCountsWhatThePreferencesInclude)
{
    struct Case {
        bool pms;
        bool subs;
        int pm;
        int sub;
        const char* tile;
        int total;
    } cases[] = {
        { true, true, 3, 2, "Twelve(5)", 5 },
        { true, false, 3, 2, "Twelve(3)", 3 },
        { false, true, 3, 2, "Twelve(2)", 2 },
        { true, false, 0, 2, "Twelve", 0 },
        { true, true, -4, 1, "Twelve", 0 },
    };
    knownForum(12);
    saveRecords({ tileRecord(12, "Twelve", 0, 0) });
    // One reply is queued per case before the screen opens.
    for (const auto& c : cases)
        transport().replyToCommand("get_new_updates", FakeReply::json(counts(c.pm, c.sub)));
    preferences(true, true, true);
    auto home = openHome();
    ASSERT_TRUE(home);
    for (const auto& c : cases) {
        preferences(true, c.pms, c.subs);
        // Starts a fresh refresh under the case's preferences. Draining the loop lets its reply
        // land before the check.
        home->updateBadges(false);
        runUntilIdle();
        EXPECT_EQ(tiles(*home)[0][0], c.tile) << c.pm << "+" << c.sub;
        EXPECT_EQ(home->totalNotifications(), c.total);
    }
}

TEST_F(LauncherTest, RepliesFindTheirTilesWhateverTheOrder)
{
    knownForum(12);
    knownForum(13);
    saveRecords({ tileRecord(12, "Twelve", 0, 0), tileRecord(13, "Thirteen", 0, 1) });
    // Twelve's answer is delayed by 2 time units, so thirteen's answer arrives first.
    transport().replyToURL("https://f12.example.com/colloquo/request.php", FakeReply::json(counts(1, 0)).after(2));
    transport().replyToURL("https://f13.example.com/colloquo/request.php", FakeReply::json(counts(7, 0)));
    auto home = openHome();
    ASSERT_TRUE(home);
    // Both forums are recorded as asked while their requests run.
    EXPECT_EQ(home->pushedForums(), (std::set<int> { 12, 13 }));

    // Thirteen's answer comes first.
    EXPECT_EQ(tiles(*home)[0], (std::vector<std::string> { "Twelve", "Thirteen(7)" }));
    // The spinner stays while any count is still outstanding.
    EXPECT_EQ(rightButton(), "spinner");
    advance(2);
    runUntilIdle();
    EXPECT_EQ(tiles(*home)[0], (std::vector<std::string> { "Twelve(1)", "Thirteen(7)" }));
    // 1 + 7 = 8, shown both as the total and on the app icon.
    EXPECT_EQ(home->totalNotifications(), 8);
    EXPECT_EQ(kit::Application::shared().iconBadgeNumber(), 8);
    EXPECT_EQ(rightButton(), "Refresh");
}

TEST_F(LauncherTest, AtMostThreeRequestsRunAtOnce)
{
    for (int id : { 12, 13, 14, 15 })
        knownForum(id);
    saveRecords({ tileRecord(12, "A", 0, 0), tileRecord(13, "B", 0, 1), tileRecord(14, "C", 0, 2), tileRecord(15, "D", 0, 3) });
    transport().replyToCommand("get_new_updates", FakeReply::json(counts(1, 0)));
    // Holding keeps every request pending until the test releases it.
    transport().setHolding(true);
    auto home = openHome();
    ASSERT_TRUE(home);
    // Four forums are due but only three requests start.
    EXPECT_EQ(transport().pendingCount(), 3u);
    transport().releaseHeld(1);
    runUntilIdle();
    EXPECT_EQ(transport().pendingCount(), 3u) << "the fourth starts when one ends";
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    // All four forums answer 1, so the total is 4.
    EXPECT_EQ(home->totalNotifications(), 4);
}

TEST_F(LauncherTest, OnlyForumsWithStoredCredentialsAndAddressAreAsked)
{
    knownForum(12);
    // Thirteen has no stored member, fourteen no row in the store.
    ASSERT_TRUE(hub().cacheForumInfo(13, "Thirteen", "https://f13.example.com", "-1", std::nullopt));
    saveRecords({ tileRecord(12, "Twelve", 0, 0), tileRecord(13, "Thirteen", 0, 1), tileRecord(14, "Fourteen", 0, 2),
        tileRecord(-1, "Settings", 0, 3) });
    transport().replyToCommand("get_new_updates", FakeReply::json(counts(1, 1)));
    auto home = openHome();
    ASSERT_TRUE(home);
    ASSERT_EQ(transport().requestsFor("get_new_updates").size(), 1u);
    EXPECT_EQ(transport().requestsFor("get_new_updates")[0].field("fid"), "12");

    // With polling off, nothing is asked.
    transport().clearRequests();
    // Polling off: the next refresh sends nothing and clears the app badge, and the button returns
    // to `Refresh` at once.
    preferences(false, true, true);
    home->updateBadges(false);
    runUntilIdle();
    EXPECT_TRUE(transport().requests().empty());
    EXPECT_EQ(tiles(*home)[0][0], "Twelve");
    EXPECT_EQ(kit::Application::shared().iconBadgeNumber(), 0);
    EXPECT_EQ(rightButton(), "Refresh");
}

TEST_F(LauncherTest, AnEmptyQueueReportsTheTotalAtOnceWithPush)
{
    usePush();
    preferences(false, true, true);
    // A badge of 9 is set first to show that the report resets it to the new total of 0.
    kit::Application::shared().setIconBadgeNumber(9);
    transport().replyToCommand("push", FakeReply::json(R"({"success":true,"data":{"verified":true}})"));
    auto home = openHome();
    ASSERT_TRUE(home);
    auto reports = transport().requestsFor("push");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].url, central() + "/colloquo/request.php");
    EXPECT_EQ(formOf(reports[0]), (Fields { { "cmd", "push" }, { "username", "pushann" }, { "password", "pushpass" },
                                      { "token", "<abcd>" }, { "notices", "0" }, { "active", "1" } }));
    EXPECT_EQ(kit::Application::shared().iconBadgeNumber(), 0);
    EXPECT_EQ(rightButton(), "Refresh");
    EXPECT_EQ(alertText(), "");
}

TEST_F(LauncherTest, WithPushTheCountRequestNamesTheAccountAndTheReportCarriesTheTotal)
{
    usePush();
    knownForum(12);
    saveRecords({ tileRecord(12, "Twelve", 0, 0) });
    transport().replyToCommand("get_new_updates", FakeReply::json(counts(2, 1)));
    transport().replyToCommand("push", FakeReply::json(R"({"success":true,"data":{"verified":false}})"));
    auto home = openHome();
    ASSERT_TRUE(home);
    // With push in use, each count request also names the push account in `cq_username` and
    // carries no `cq_b` field.
    EXPECT_EQ(transport().requestsFor("get_new_updates")[0].field("cq_username"), "pushann");
    EXPECT_FALSE(transport().requestsFor("get_new_updates")[0].field("cq_b"));
    // The report carries 2 + 1 = 3.
    EXPECT_EQ(transport().requestsFor("push")[0].field("notices"), "3");
    // A `verified:false` answer clears the hub's verified flag and raises the verification alert.
    EXPECT_FALSE(hub().pushVerified());
    EXPECT_EQ(alertText(), ": You have not yet verified your Colloquo push notification account.  Please check your "
                           "e-mail and click the link in the verification e-mail.  If you did not receive the e-mail, "
                           "log into your account at "
            + central() + ".");
    EXPECT_EQ(rightButton(), "Refresh");
}

TEST_F(LauncherTest, FailuresAreSilentAndTheReportStillGoesWithWhatArrived)
{
    usePush();
    knownForum(12);
    knownForum(13);
    saveRecords({ tileRecord(12, "Twelve", 0, 0), tileRecord(13, "Thirteen", 0, 1) });
    // Twelve's request fails to connect, while thirteen answers 4.
    transport().replyToURL("https://f12.example.com/colloquo/request.php", FakeReply::connectionFailure());
    transport().replyToURL("https://f13.example.com/colloquo/request.php", FakeReply::json(counts(4, 0)));
    transport().replyToCommand("push", FakeReply::json(R"({"success":false,"message":"Push is down."})"));
    auto home = openHome();
    ASSERT_TRUE(home);
    // Two first requests plus one repeat of twelve, whose failure never reached the forum.
    EXPECT_EQ(transport().requestsFor("get_new_updates").size(), 3u) << "only what reached nothing goes once more";
    EXPECT_EQ(tiles(*home)[0], (std::vector<std::string> { "Twelve", "Thirteen(4)" }));
    // The report still goes, with only thirteen's 4.
    EXPECT_EQ(transport().requestsFor("push")[0].field("notices"), "4");
    // The report's error shows, and the refresh button is back.
    EXPECT_EQ(alertText(), "Error: Push is down.");
    EXPECT_EQ(rightButton(), "Refresh");
}

TEST_F(LauncherTest, ACountThatReachedNothingGoesOnceMoreThroughTheQueue)
{
    for (int id : { 12, 13, 14, 15 })
        knownForum(id);
    saveRecords({ tileRecord(12, "A", 0, 0), tileRecord(13, "B", 0, 1), tileRecord(14, "C", 0, 2), tileRecord(15, "D", 0, 3) });
    // Twelve first fails to connect and then answers 5 on its repeat.
    transport().replyToURL("https://f12.example.com/colloquo/request.php", FakeReply::connectionFailure());
    transport().replyToURL("https://f12.example.com/colloquo/request.php", FakeReply::json(counts(5, 0)));
    for (int id : { 13, 14, 15 })
        transport().replyToURL("https://f" + std::to_string(id) + ".example.com/colloquo/request.php", FakeReply::json(counts(1, 0)));
    transport().setHolding(true);
    auto home = openHome();
    ASSERT_TRUE(home);
    // Releasing one held request delivers twelve's failure, which queues a repeat.
    transport().releaseHeld(1);
    runUntilIdle();
    // The repeat is not yet sent: four requests are recorded, and the three others still fill the
    // queue.
    EXPECT_EQ(transport().pendingCount(), 3u) << "the repeat waits for a place in the queue";
    EXPECT_EQ(transport().requestsFor("get_new_updates").size(), 4u);
    // Returning to the foreground mid-refresh schedules no extra refresh, because the repeat
    // belongs to the current one.
    home->applicationWillEnterForeground();
    EXPECT_FALSE(home->waitingForRefresh()) << "the repeat is part of the running refresh";

    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    ASSERT_EQ(transport().requestsFor("get_new_updates").size(), 5u);
    // The fifth and last request is twelve's repeat.
    EXPECT_EQ(transport().requestsFor("get_new_updates")[4].field("fid"), "12");
    EXPECT_EQ(tiles(*home)[0], (std::vector<std::string> { "A(5)", "B(1)", "C(1)", "D(1)" }));
    EXPECT_EQ(alertText(), "");
    EXPECT_EQ(rightButton(), "Refresh");
}

TEST_F(LauncherTest, ACountTheForumMayHaveSeenIsLoggedOnceAndTheOthersStillArrive)
{
    struct Case {
        const char* name;
        FakeReply reply;
        const char* logged;
    };
    // Both failures may have reached the forum: a 500 reply, and a connection dropped after
    // sending (the `true` argument). The log check only looks for the text as a substring.
    const Case cases[] = {
        { "server error", FakeReply::text("<html>Internal Server Error</html>", "text/html", 500),
            "The launcher's count request failed: " },
        { "dropped after sending", FakeReply::connectionFailure("The network connection was lost.", true),
            "The launcher's count request failed: The network connection was lost." },
    };
    knownForum(12);
    knownForum(13);
    saveRecords({ tileRecord(12, "Twelve", 0, 0), tileRecord(13, "Thirteen", 0, 1) });
    transport().replyToURL("https://f13.example.com/colloquo/request.php", FakeReply::json(counts(2, 0)));
    const Case* current = nullptr;
    // The responder only overrides twelve's URL, and only once a case is current. Returning
    // `nullopt` leaves other requests to the scripted replies.
    transport().setResponder([&](const kit::TransportRequest& request) -> std::optional<FakeReply> {
        if (current && request.url == "https://f12.example.com/colloquo/request.php")
            return current->reply;
        return std::nullopt;
    });
    auto home = openHome();
    ASSERT_TRUE(home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        current = &c;
        transport().clearRequests();
        home->updateBadges(false);
        runUntilIdle();
        // One request per forum means twelve's failed count was not repeated.
        EXPECT_EQ(transport().requestsFor("get_new_updates").size(), 2u) << "the forum had it: it is not sent again";
        EXPECT_NE(log().find(c.logged), std::string::npos);
        EXPECT_EQ(alertText(), "");
        EXPECT_EQ(tiles(*home)[0], (std::vector<std::string> { "Twelve", "Thirteen(2)" }));
        EXPECT_EQ(rightButton(), "Refresh");
    }
}

TEST_F(LauncherTest, ARefreshShowsEachDistinctAlertOnceAndTheReportsAlertAfterFailedCounts)
{
    struct Case {
        const char* name;
        const char* report;
        const char* alert;
    };
    const Case cases[] = {
        { "report refused", R"({"success":false,"message":"Push is down."})", "Error: Push is down." },
        { "account unverified", R"({"success":true,"data":{"verified":false}})",
            ": You have not yet verified your Colloquo push notification account." },
    };
    usePush();
    for (int id : { 12, 13, 14, 15 })
        knownForum(id);
    saveRecords({ tileRecord(12, "Twelve", 0, 0), tileRecord(13, "Thirteen", 0, 1), tileRecord(14, "Fourteen", 0, 2),
        tileRecord(15, "Fifteen", 0, 3) });
    // Twelve and thirteen refuse with the same message, fourteen answers HTML, and fifteen counts
    // 1. One push reply is queued per round.
    const auto refused = FakeReply::json(R"({"success":false,"message":"Wrong password."})");
    transport().replyToURL("https://f12.example.com/colloquo/request.php", refused);
    transport().replyToURL("https://f13.example.com/colloquo/request.php", refused);
    transport().replyToURL("https://f14.example.com/colloquo/request.php", FakeReply::text("<html>oops</html>", "text/html"));
    transport().replyToURL("https://f15.example.com/colloquo/request.php", FakeReply::json(counts(1, 0)));
    for (const auto& c : cases)
        transport().replyToCommand("push", FakeReply::json(c.report));
    transport().setHolding(true);
    auto home = openHome();
    ASSERT_TRUE(home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The verified flag is reset each round so the unverified answer can raise its alert
        // again.
        hub().setPushVerified(true);
        if (&c != &cases[0]) {
            // The refused pairs of the first round were forgotten; the
            // member signs in to them again.
            transport().setHolding(false);
            for (int id : { 12, 13, 14, 15 })
                knownForum(id);
            usePush();
            transport().setHolding(true);
            home->updateBadges(false);
            runUntilIdle();
        }
        // Each answer in turn, and the alert it leaves up.
        std::vector<std::string> seen;
        // `releaseHeld` returns how many it released; the loop ends once nothing is held. That
        // gives five steps: four counts and then the report.
        while (transport().releaseHeld(1) == 1) {
            runUntilIdle();
            const std::string text = alertText();
            // Keeps the alert text up to and including its first period. With no alert, `find`
            // returns npos, npos + 1 wraps to 0, and the entry is empty.
            seen.push_back(text.substr(0, text.find('.') + 1));
            if (!text.empty()) {
                ASSERT_TRUE(pressAlertButton("OK"));
            }
        }
        // The repeated `Wrong password.` alert from thirteen is not shown again, fifteen raises
        // none, and the report's alert comes last.
        EXPECT_EQ(seen, (std::vector<std::string> { "Error: Wrong password.", "", "Parse Error: The remote server sent a unknown response.",
                            "", c.alert }));
        EXPECT_EQ(tiles(*home)[0], (std::vector<std::string> { "Twelve", "Thirteen", "Fourteen", "Fifteen(1)" }));
        EXPECT_EQ(rightButton(), "Refresh");
    }
}

TEST_F(LauncherTest, ARefusedPairIsForgottenAndAnAnswerThatSaysNothingKeepsIt)
{
    struct Case {
        const char* name;
        FakeReply counts;
        FakeReply report;
        bool forumPairKept;
        bool pushKept;
    };
    const auto refused = FakeReply::json(R"({"success":false,"message":"Wrong password."})");
    const auto unreadable = FakeReply::text("<html>busy</html>", "text/html");
    const auto verified = FakeReply::json(R"({"success":true,"data":{"verified":true}})");
    const Case cases[] = {
        { "counts refused", refused, verified, false, true },
        { "counts unreadable", unreadable, verified, true, true },
        { "counts unanswered", FakeReply::connectionFailure(), verified, true, true },
        { "report refused", FakeReply::json(counts(1, 0)), refused, true, false },
        { "report unreadable", FakeReply::json(counts(1, 0)), unreadable, true, true },
    };
    saveRecords({ tileRecord(12, "Twelve", 0, 0) });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case signs in again and clears earlier scripted replies, so only this case's pair
        // of replies applies.
        knownForum(12);
        usePush();
        transport().clearRepliesToCommand("get_new_updates");
        transport().clearRepliesToCommand("push");
        transport().replyToCommand("get_new_updates", c.counts);
        transport().replyToCommand("push", c.report);
        auto home = openHome();
        ASSERT_TRUE(home);
        home->updateBadges(false);
        runUntilIdle();
        EXPECT_EQ(hub().credentialsForForum(12).has_value(), c.forumPairKept);
        EXPECT_EQ(hub().usingPush(), c.pushKept);
        // Dismisses every alert so the next case starts with none showing.
        while (window().topAlert())
            ASSERT_TRUE(pressAlertButton("OK"));
    }
}

TEST_F(LauncherTest, ANewRefreshCancelsTheOldCountsWithoutAWord)
{
    knownForum(12);
    saveRecords({ tileRecord(12, "Twelve", 0, 0) });
    // The first reply (6) is meant for the cancelled request and the second (2) for the new one.
    transport().replyToCommand("get_new_updates", FakeReply::json(counts(6, 0)));
    transport().replyToCommand("get_new_updates", FakeReply::json(counts(2, 0)));
    transport().setHolding(true);
    auto home = openHome();
    ASSERT_TRUE(home);
    // The first batch's count request is still out when the user refreshes.
    home->updateBadges(false);
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    // Exactly the old request is cancelled; its count never shows and no alert appears.
    EXPECT_EQ(transport().cancelledCount(), 1u);
    EXPECT_EQ(tiles(*home)[0], (std::vector<std::string> { "Twelve(2)" }));
    EXPECT_EQ(home->totalNotifications(), 2);
    EXPECT_EQ(rightButton(), "Refresh");
}

TEST_F(LauncherTest, TheBadgeReportOfAnOldRefreshNeverLandsInANewOne)
{
    usePush();
    preferences(false, true, true);
    // The first report fails and the second succeeds.
    transport().replyToCommand("push", FakeReply::json(R"({"success":false,"message":"Old report."})"));
    transport().replyToCommand("push", FakeReply::json(R"({"success":true,"data":{"verified":true}})"));
    transport().setHolding(true);
    auto home = openHome();
    ASSERT_TRUE(home);
    // With polling off, the report goes as soon as the screen opens, and it is held.
    ASSERT_EQ(transport().requestsFor("push").size(), 1u);
    EXPECT_EQ(rightButton(), "spinner");
    home->updateBadges(false);
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("push").size(), 2u);
    // The first report was answered after a new refresh began, so its error is dropped.
    EXPECT_EQ(alertText(), "") << "the old report's error stays unseen";
    EXPECT_EQ(rightButton(), "Refresh");
}

TEST_F(LauncherTest, TheBadgeReportWaitsWhileThePushAccountIsBeingChanged)
{
    // A sign-in, creation or sign-out of the account decides what the
    // account is: a report sent meanwhile could undo it.
    usePush();
    preferences(false, true, true);
    transport().setHolding(true);
    // A push request sent outside the launcher stands for an account change still in flight.
    auto signIn = kit::FormRequest::create(cq::BuildSettings::current().centralRequestURL());
    signIn->setPostValue("cmd", "push");
    ASSERT_TRUE(cq::ReplyHandler::sendUnwatched({ "push", "push account" }, signIn));
    auto home = openHome();
    ASSERT_TRUE(home);
    // Only the sign-in request exists: opening the home screen sends no report while it is held,
    // and the button shows `Refresh`, not the spinner.
    EXPECT_EQ(transport().requestsFor("push").size(), 1u);
    EXPECT_EQ(rightButton(), "Refresh");
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    home->updateBadges(false);
    runUntilIdle();
    // Once the change has finished, the next refresh sends its report.
    EXPECT_EQ(transport().requestsFor("push").size(), 2u) << "the next refresh reports";
}

TEST_F(LauncherTest, TwoReturnsToTheForegroundWithinTwoSecondsRefreshOnce)
{
    knownForum(12);
    saveRecords({ tileRecord(12, "Twelve", 0, 0) });
    transport().replyToCommand("get_new_updates", FakeReply::json(counts(1, 0)));
    auto home = openHome();
    ASSERT_TRUE(home);
    transport().clearRequests();

    // First return at time 0.
    kit::NotificationCenter::defaultCenter().post(kit::Application::kWillEnterForegroundNotification);
    advance(1.0);
    EXPECT_TRUE(home->waitingForRefresh());
    // The second return at 1.0 does not restart the wait: nothing is sent by 1.9, but one request
    // goes by 2.1, two seconds after the first return.
    kit::NotificationCenter::defaultCenter().post(kit::Application::kWillEnterForegroundNotification);
    advance(0.9);
    EXPECT_TRUE(transport().requests().empty());
    advance(0.2);
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("get_new_updates").size(), 1u);
    EXPECT_FALSE(home->waitingForRefresh());
    advance(5);
    // No further refresh happens later from the two returns.
    EXPECT_EQ(transport().requestsFor("get_new_updates").size(), 1u);
}

TEST_F(LauncherTest, AnIconReplyReplacesTheIconOnlyWithAPicture)
{
    // The store row lists favourite sub-forum 5 alongside -1.
    ASSERT_TRUE(hub().cacheForumInfo(12, "Twelve", "https://f12.example.com", "-1,5", std::nullopt));
    saveRecords({ tileRecord(12, "Twelve", 0, 0), tileRecord(12, "Twelve Sub", 0, 1, 5) });
    auto home = openHome();
    ASSERT_TRUE(home);

    // An HTML icon reply sets no image and stores no `iconData`.
    transport().replyToURL(central() + "/icon.php", FakeReply::text("<html>Not found</html>", "text/html"));
    ASSERT_TRUE(pressBarButton("Refresh"));
    runUntilIdle();
    EXPECT_FALSE(tileTitled(*home, "Twelve")->rawImage());
    EXPECT_FALSE(hub().getForumInfoForForumID(12).has("iconData"));

    const kit::Bytes picture = png(128, 128);
    // Two picture replies are queued, one for each of the two presses.
    transport().replyToURL(central() + "/icon.php", FakeReply::text(std::string(picture.begin(), picture.end()), "image/png"));
    transport().replyToURL(central() + "/icon.php", FakeReply::text(std::string(picture.begin(), picture.end()), "image/png"));
    ASSERT_TRUE(pressBarButton("Refresh"));
    runUntilIdle();
    ASSERT_TRUE(pressBarButton("Refresh"));
    runUntilIdle();
    for (const char* title : { "Twelve", "Twelve Sub" }) {
        auto tile = tileTitled(*home, title);
        ASSERT_TRUE(tile && tile->rawImage()) << title;
        // The 128×128 picture shows at 64 wide on both tiles of forum 12, and each tile's record
        // keeps the original bytes.
        EXPECT_EQ(tile->rawImage()->width(), 64);
        EXPECT_EQ(tile->rawData()["forumIcon"].data(), picture);
    }
    auto stored = hub().getForumInfoForForumID(12);
    EXPECT_EQ(stored["iconData"].data(), picture);
    // Storing the icon leaves the row's `favs` unchanged.
    EXPECT_EQ(stored["favs"].string(), "-1,5");
    EXPECT_EQ(defaults().objectForKey(LauncherRecords::kDefaultsKey)[0]["forumIcon"].data(), picture);
}

TEST_F(LauncherTest, AFavouriteAddsItsTileAndLosingItRemovesIt)
{
    // The cached 10×10 icon becomes the image of tiles added later.
    ASSERT_TRUE(hub().cacheForumInfo(12, "Twelve", "https://f12.example.com", "-1", png(10, 10)));
    saveRecords({ tileRecord(0, "Forum Browser", 0, 0) });
    auto home = openHome();
    ASSERT_TRUE(home);
    auto& center = kit::NotificationCenter::defaultCenter();
    // Builds a `favoriteChanged` payload; a sub-forum of `-1` means the whole forum, whose tile
    // takes the forum's stored name.
    auto change = [](int forumID, const char* sub, bool favorite, const char* name) {
        kit::Value v = kit::Value::object();
        v.set("forumID", forumID);
        v.set("subforumID", sub);
        v.set("favorite", favorite);
        if (name)
            v.set("name", name);
        return v;
    };

    center.post("favoriteChanged", change(12, "-1", true, nullptr));
    center.post("favoriteChanged", change(12, "30", true, "Photos"));
    // The same tile again adds nothing.
    center.post("favoriteChanged", change(12, "30", true, "Photos"));
    // Tiles are appended after the existing ones in arrival order, and the duplicate adds nothing.
    EXPECT_EQ(tiles(*home)[0], (std::vector<std::string> { "Forum Browser", "Twelve", "Photos" }));
    auto photos = tileTitled(*home, "Photos");
    EXPECT_EQ(photos->url(), "lk://forumTabBar/12-30");
    EXPECT_TRUE(photos->rawImage());
    EXPECT_EQ(tileTitled(*home, "Twelve")->url(), "lk://forumTabBar/12");
    auto saved = defaults().objectForKey(LauncherRecords::kDefaultsKey);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[2]["subforumID"].string(), "30");
    EXPECT_EQ(saved[2]["iconTitle"].string(), "Photos");
    // The new record stores the sub-forum, its title as `iconTitle`, and `favs` of `-1`.
    EXPECT_EQ(saved[2]["favs"].string(), "-1");

    center.post("favoriteChanged", change(12, "30", false, nullptr));
    EXPECT_EQ(tiles(*home)[0], (std::vector<std::string> { "Forum Browser", "Twelve" }));
    center.post("favoriteChanged", change(12, "-1", false, nullptr));
    EXPECT_EQ(tiles(*home)[0], (std::vector<std::string> { "Forum Browser" }));
    // After both favourites are lost, only the browser record remains saved.
    EXPECT_EQ(defaults().objectForKey(LauncherRecords::kDefaultsKey).size(), 1u);
}

TEST_F(LauncherTest, DeletingAForumsLastTileStopsItsPush)
{
    usePush();
    ASSERT_TRUE(hub().cacheForumInfo(12, "Twelve", "https://f12.example.com", "-1,30", std::nullopt));
    // Two tiles of forum 12: the whole forum and sub-forum 30.
    saveRecords({ tileRecord(12, "Twelve", 0, 0), tileRecord(12, "Photos", 0, 1, 30) });
    preferences(false, true, true);
    transport().replyToCommand("push", FakeReply::json(R"({"success":true,"data":{"verified":true}})"));
    auto home = openHome();
    ASSERT_TRUE(home);
    transport().clearRequests();
    auto grid = home->launcherView();

    grid->setEditing(true);
    EXPECT_TRUE(home->isEditing());
    EXPECT_EQ(rightButton(), "Done");
    ASSERT_TRUE(grid->tapCloseButton(tileTitled(*home, "Photos")));
    runUntilIdle();
    // Deleting one tile of a forum that still has another sends no removal, and only drops 30 from
    // the stored `favs`.
    EXPECT_TRUE(transport().requestsFor("remove_cq_user").empty()) << "the forum still has a tile";
    EXPECT_EQ(hub().getForumInfoForForumID(12)["favs"].string(), "-1");

    ASSERT_TRUE(grid->tapCloseButton(tileTitled(*home, "Twelve")));
    runUntilIdle();
    auto removals = transport().requestsFor("remove_cq_user");
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].url, "https://f12.example.com/colloquo/request.php");
    // Deleting the forum's last tile asks that forum to drop the push account by name and clears
    // its stored `favs`.
    EXPECT_EQ(removals[0].fields, (std::vector<kit::FormField> { { "cmd", "remove_cq_user" }, { "cq_username", "pushann" } }));
    EXPECT_EQ(hub().getForumInfoForForumID(12)["favs"].string(), "");

    ASSERT_TRUE(pressBarButton("Done"));
    EXPECT_FALSE(home->isEditing());
    EXPECT_EQ(rightButton(), "Refresh");
    // After `Done`, editing stops and no records remain saved.
    EXPECT_EQ(defaults().objectForKey(LauncherRecords::kDefaultsKey).size(), 0u);
}

TEST_F(LauncherTest, ARearrangementIsSavedPageByPage)
{
    saveRecords({ tileRecord(0, "Forum Browser", 0, 0), tileRecord(12, "A", 0, 1), tileRecord(13, "B", 0, 2),
        tileRecord(14, "C", 1, 0) });
    auto home = openHome();
    ASSERT_TRUE(home);
    auto grid = home->launcherView();
    grid->setEditing(true);
    // Moves A to page 1, position 0.
    ASSERT_TRUE(grid->moveItem(tileTitled(*home, "A"), 1, 0));
    grid->setEditing(false);
    auto saved = defaults().objectForKey(LauncherRecords::kDefaultsKey);
    std::vector<std::string> placed;
    for (const auto& r : saved.items())
        placed.push_back(r["forumName"].string() + "@" + r["page"].stringValue() + "." + r["pos"].stringValue()
            + " favs " + r["favs"].string());
    // Ending the edit saves every tile with positions renumbered within each page: B slides to
    // 0.1, C shifts to 1.1, and each record carries `favs` `-1`.
    EXPECT_EQ(placed, (std::vector<std::string> { "Forum Browser@0.0 favs -1", "B@0.1 favs -1", "A@1.0 favs -1",
                          "C@1.1 favs -1" }));
}

TEST_F(LauncherTest, ATapStoresTheTilesForumAndOpensItFromHome)
{
    kit::Value record = tileRecord(12, "Twelve", 0, 0, 30);
    record.set("iconTitle", "Photos & more");
    record.set("forumIcon", png(8, 8));
    // The store starts with an older URL for the forum.
    ASSERT_TRUE(hub().cacheForumInfo(12, "Twelve", "https://old.example.com", "-1,30", std::nullopt));
    saveRecords({ tileRecord(0, "Forum Browser", 0, 0), tileRecord(-1, "Settings", 0, 1), record });
    auto home = openHome();
    ASSERT_TRUE(home);
    auto grid = home->launcherView();

    ASSERT_TRUE(grid->tapItem(tileTitled(*home, "Photos & more")));
    runUntilIdle();
    auto shell = opened();
    ASSERT_TRUE(shell);
    // The opened forum screen gets `forumID-subforumID` as its argument and the tile's `iconTitle`
    // as its title, and the exit URL points back to home.
    EXPECT_EQ(shell->argument, "12-30");
    EXPECT_EQ(shell->query["title"].string(), "Photos & more");
    EXPECT_EQ(hub().exitURL(), "lk://home");
    auto stored = hub().getForumInfoForForumID(12);
    // The tap overwrites the store row with the record's URL, `favs` and icon.
    EXPECT_EQ(stored["forumURL"].string(), "https://f12.example.com");
    EXPECT_EQ(stored["favs"].string(), "-1,30");
    EXPECT_EQ(stored["iconData"].data(), png(8, 8));

    // Leaving the forum comes back to the launcher, signed out.
    hub().setCurrentForumID(12);
    // Going back from the forum returns to the launcher, clears the current forum and shows the
    // navigation bar again.
    EXPECT_TRUE(cq::ForumOpener::backForumOpener());
    runUntilIdle();
    EXPECT_EQ(visibleScreen(), home);
    EXPECT_FALSE(hub().currentForumID());
    EXPECT_FALSE(home->navigationController()->isNavigationBarHidden());

    // The settings tile writes nothing into the store.
    ASSERT_TRUE(grid->tapItem(tileTitled(*home, "Settings")));
    runUntilIdle();
    EXPECT_EQ(navigator().URLForViewController(*visibleScreen()), "lk://settings");
    // The settings tile opens its screen and creates no store row for ID -1.
    EXPECT_FALSE(hub().getForumInfoForForumID(-1).isObject());
}

}
