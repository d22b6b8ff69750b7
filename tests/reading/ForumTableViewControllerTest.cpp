#include "reading/ForumListFixture.h"

#include "core/ButtonTableItem.h"
#include "core/ForumOpener.h"
#include "core/ForumTableItem.h"
#include "kit/ui/AdMobBannerView.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/JTAdWidget.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/WebView.h"
#include "reading/ForumTableViewController.h"
#include "reading/LoginPopupViewController.h"
#include "rows/ThreadSummaryTableItem.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using cq::ForumTableViewController;
using namespace cqtest;

// Adds nothing to the fixture; every helper used below comes from ForumListFixture.
class ForumScreenTest : public cqtest::ForumListFixture {
};

TEST_F(ForumScreenTest, TheFirstRequestCarriesTheFieldsOfItsListPlatformAndTab)
{
    // A case gives a route, a platform and a header tab, the fields the request must carry with
    // their exact values, and the keys it must not carry at all; quillmere turns on the
    // CQ_QUILLMERE_LATEST_TOPICS option.
    struct Case {
        const char* url;
        const char* platform;
        int tab;
        std::map<std::string, std::string> fields;
        std::vector<std::string> absent;
        bool quillmere = false;
    };
    // Traced for xen10 on the current list: tab 0 sends do=getdaily with days=3, tab 1 sends
    // do=getnew with no days or tim, and tab 1 with the option on adds tim=thread.
    const std::vector<Case> cases {
        { "lk://forumTableView/5", "vb40", 0,
            { { "cmd", "get_forum" }, { "forumid", "5" }, { "perpage", "10" }, { "page", "1" }, { "preview", "1" }, { "previewtype", "2" } },
            { "index", "oforumid", "password" } },
        { "lk://forumTableView/index", "xen10", 0, { { "cmd", "get_forum" }, { "index", "1" }, { "page", "1" } }, { "forumid" } },
        { "lk://forumTableView/5?custom=1&title=Offers&otherforumid=9", "vb40", 0,
            { { "forumid", "5" }, { "oforumid", "9" }, { "sortfield", "dateline" }, { "sortorder", "desc" } }, {} },
        { "lk://forumTableView/newthreads", "phpbb30", 0, { { "cmd", "search" }, { "search_id", "current" }, { "days", "3" }, { "page", "1" }, { "perpage", "10" } },
            { "do" } },
        { "lk://forumTableView/newthreads", "xen10", 0, { { "cmd", "search_getnew" }, { "do", "getdaily" }, { "days", "3" } }, { "search_id" } },
        { "lk://forumTableView/newthreads", "xen10", 1, { { "cmd", "search_getnew" }, { "do", "getnew" } }, { "tim", "days" } },
        { "lk://forumTableView/newthreads", "xen10", 1, { { "cmd", "search_getnew" }, { "do", "getnew" }, { "tim", "thread" } }, {}, true },
        { "lk://forumTableView/newthreads", "vb40", 2,
            { { "cmd", "search" }, { "searchuser", "demo" }, { "exactname", "1" }, { "showposts", "0" }, { "starteronly", "0" },
                { "sortby", "lastpost" }, { "sortorder", "descending" }, { "titleonly", "0" } },
            { "searchdate" } },
        // phpBB has no last-visit tab: its second tab is the participated one.
        { "lk://forumTableView/newthreads", "phpbb30", 1, { { "cmd", "search" }, { "sortby", "posttime" }, { "searchdate", "90" } }, {} },
        { "lk://forumTableView/searchresults?query=lens&forumid=21&titleonly=1", "xen10", 0,
            { { "cmd", "search" }, { "query", "lens" }, { "forumid", "21" }, { "titleonly", "1" }, { "perpage", "10" }, { "page", "1" } }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " on " + c.platform + " tab " + std::to_string(c.tab));
        // These are set before the screen opens because it reads them when it builds its first
        // request; the username "demo" is what the vb40 tab 2 case expects as searchuser.
        hub().setForumPlatform(c.platform);
        hub().setLoggedIn(true);
        hub().setLoggedInUsername("demo");
        auto options = kit::Value::object();
        if (c.quillmere) {
            options.set("CQ_QUILLMERE_LATEST_TOPICS", true);
        }
        hub().setOptions(options);
        // Cleared so that lastRequest below belongs to this case's screen and not to an earlier
        // one.
        transport().clearRequests();
        auto screen = openList(c.url);
        ASSERT_TRUE(screen);
        // Tab 0 is the route's default, so only other tabs need a switch followed by reloadPressed
        // to produce the request checked below.
        if (c.tab != 0) {
            screen->setHeaderBarTabSelectedIndex(c.tab);
            screen->reloadPressed();
        }
        ASSERT_NE(transport().lastRequest(), nullptr);
        const auto& request = *transport().lastRequest();
        EXPECT_EQ(request.url, kRequestURL);
        // Present fields are compared as strings through the fixture's field helper; absent keys
        // are checked through request.field, which is falsy when the key was never sent.
        for (const auto& [key, value] : c.fields) {
            EXPECT_EQ(field(request, key), value) << key;
        }
        for (const auto& key : c.absent) {
            EXPECT_FALSE(request.field(key)) << key;
        }
        // Popping the screen before the next case stops the navigation stack from growing across
        // cases.
        pressBack();
    }
}

TEST_F(ForumScreenTest, APullPast65PointsReloadsEveryPageLoadedSoFar)
{
    // The first reply answers the open and the second answers load more; both report 57 threads in
    // all.
    answer("get_forum", { forumReply(threads(1, 10), 57), forumReply(threads(11, 10), 57) });
    auto screen = openList("lk://forumTableView/5");
    ASSERT_TRUE(pressLoadMore());
    runUntilIdle();
    EXPECT_EQ(field(*transport().lastRequest(), "page"), "2");
    EXPECT_EQ(field(*transport().lastRequest(), "perpage"), "10");
    // Each page holds 10, so after one load more 10 + 10 = 20 threads are shown out of the 57 the
    // replies report.
    EXPECT_EQ(viewingRow()->caption(), "Viewing 20 of 57 threads.");

    transport().clearRequests();
    // A 64-point pull is under the threshold and sends nothing, while 65 reaches it.
    ASSERT_TRUE(pullToRefresh(64));
    runUntilIdle();
    EXPECT_TRUE(transport().requests().empty());
    // The reload asks once for everything shown so far rather than once per page: page 1 with
    // perpage 20, which is 2 loaded pages times 10.
    ASSERT_TRUE(pullToRefresh(65));
    ASSERT_EQ(transport().requests().size(), 1u);
    EXPECT_EQ(field(transport().requests()[0], "perpage"), "20");
    EXPECT_EQ(field(transport().requests()[0], "page"), "1");
}

TEST_F(ForumScreenTest, APullWhileAPageIsOnItsWaySaysSo)
{
    answer("get_forum", { forumReply(threads(1, 10), 57), forumReply(threads(11, 10), 57) });
    openList("lk://forumTableView/5");
    // Holding keeps the load-more request pending, so the pull arrives while a page is still on
    // its way.
    transport().setHolding(true);
    ASSERT_TRUE(pressLoadMore());
    ASSERT_TRUE(pullToRefresh(70));
    // The two requests are the open and the held load more; the pull sent none of its own.
    EXPECT_EQ(transport().requestsFor("get_forum").size(), 2u) << "the page on its way answers the pull";
    ASSERT_FALSE(kit::Application::shared().announcements().empty());
    EXPECT_EQ(kit::Application::shared().announcements().back(), "already loading...");
}

TEST_F(ForumScreenTest, LoadMoreOnTheCurrentListPagesBySearchIdOrByCriteriaAndKeepsEveryPage)
{
    struct Case {
        const char* platform;
        std::map<std::string, std::string> fields;
    };
    // xen10 pages by the searchid its first reply carried (77), while ipb3 and phpbb30 send their
    // criteria again with page 2.
    for (const auto& c : std::vector<Case> {
             { "xen10", { { "cmd", "search_searchid" }, { "searchid", "77" }, { "perpage", "10" }, { "page", "2" } } },
             { "ipb3", { { "cmd", "search_getnew" }, { "do", "getdaily" }, { "days", "3" }, { "perpage", "10" }, { "page", "2" } } },
             { "phpbb30", { { "cmd", "search" }, { "search_id", "current" }, { "days", "3" }, { "perpage", "10" }, { "page", "2" } } } }) {
        SCOPED_TRACE(c.platform);
        hub().setForumPlatform(c.platform);
        // The first reply holds threads 1 to 10, a total of 25 and searchid 77.
        kit::Value first = kit::Value::object();
        first.set("threads", threads(1, 10));
        first.set("total_threads", 25);
        first.set("searchid", 77);
        // The next page, as any platform answers it: only that page.
        kit::Value next = kit::Value::object();
        next.set("threads", threads(11, 10));
        // Each command a platform might use for the current list gets the same pair of replies, so
        // whichever command the screen picks, its second answer is page two.
        answer("search", { success(first), success(next) });
        answer("search_getnew", { success(first), success(next) });
        answer("search_searchid", { success(next) });
        auto screen = openList("lk://forumTableView/newthreads");
        ASSERT_TRUE(pressLoadMore());
        runUntilIdle();
        for (const auto& [key, value] : c.fields) {
            EXPECT_EQ(field(*transport().lastRequest(), key), value) << key;
        }
        // The page is appended and not swapped in, giving 10 + 10 = 20 of 25; with 5 threads left,
        // the button is still offered.
        EXPECT_EQ(screen->threadData().size(), 20u);
        EXPECT_EQ(viewingRow()->caption(), "Viewing 20 of 25 threads.");
        EXPECT_TRUE(viewingRow()->cButtonText());
        pressBack();
    }
}

TEST_F(ForumScreenTest, LoadMoreTakesAwayOnlyItsOwnRowWhileItLoadsAndReachesTheEnd)
{
    // With ads set to 2 in the hub, the table ends with a WebView ad row just before the Viewing
    // row.
    hub().setShowAds(2);
    answer("get_forum", { forumReply(threads(1, 10), 25), forumReply(threads(11, 10), 25), forumReply(threads(21, 5), 25) });
    auto screen = openList("lk://forumTableView/5");
    ASSERT_EQ(table().back(), "Viewing 10 of 25 threads.");

    transport().setHolding(true);
    ASSERT_TRUE(pressLoadMore());
    // The ad row stays; only the button row went.
    EXPECT_EQ(table().back(), "WebView");
    // Twelve rows remain, one fewer than before the press, since only the Viewing row was taken
    // away.
    EXPECT_EQ(table().size(), 12u);

    // Releasing lets page 2 arrive; holding is then turned off so that page 3 is answered at once.
    transport().releaseAllHeld();
    runUntilIdle();
    transport().setHolding(false);
    ASSERT_TRUE(pressLoadMore());
    runUntilIdle();
    // Page 3 holds threads 21 to 25, so 10 + 10 + 5 = 25 of 25, and with nothing left the Viewing
    // row has no button.
    EXPECT_EQ(field(*transport().lastRequest(), "page"), "3");
    EXPECT_EQ(screen->threadData().size(), 25u);
    EXPECT_EQ(viewingRow()->caption(), "Viewing 25 of 25 threads.");
    EXPECT_FALSE(viewingRow()->hasAnyButton());
}

TEST_F(ForumScreenTest, AFailedLoadMoreGivesItsPageAndButtonBack)
{
    // The second get_forum answer is a failure, so the page that load more asks for fails.
    answer("get_forum", { forumReply(threads(1, 10), 25), failure("The database is busy.") });
    auto screen = openList("lk://forumTableView/5");
    ASSERT_TRUE(pressLoadMore());
    runUntilIdle();
    ASSERT_TRUE(pressAlertButton("OK"));
    // Once the alert is dismissed, the page counter is back at 1 and the button returns, so the
    // same page can be asked for again.
    EXPECT_EQ(screen->currentThreadPage(), 1);
    EXPECT_EQ(viewingRow()->cButtonText(), "Load More Threads");
}

TEST_F(ForumScreenTest, ANewRequestCancelsTheRunningOne)
{
    // The abandoned page takes the second answer.
    answer("get_forum", { forumReply(threads(1, 10), 25), forumReply(threads(11, 10), 25), forumReply(threads(1, 3), 3) });
    auto screen = openList("lk://forumTableView/5");
    transport().setHolding(true);
    ASSERT_TRUE(pressLoadMore());
    screen->reloadPressed();
    // The reload cancels the held page-2 request and leaves only its own request pending.
    EXPECT_EQ(transport().cancelledCount(), 1u);
    EXPECT_EQ(transport().pendingCount(), 1u);
    // The abandoned page is not counted: the reload asks for one page.
    EXPECT_EQ(field(*transport().lastRequest(), "perpage"), "10");
    EXPECT_EQ(screen->currentThreadPage(), 1);
    transport().releaseAllHeld();
    runUntilIdle();
    // The reload took the third answer, with 3 threads in all, so the table shows 3 of 3.
    EXPECT_EQ(viewingRow()->caption(), "Viewing 3 of 3 threads.");
}

TEST_F(ForumScreenTest, TheTableFollowsTheReplysExamples)
{
    kit::Value subForums = kit::Value::array();
    for (const char* name : { "A", "B", "C" }) {
        subForums.push(forum(10, name));
    }
    // There are three sub-forums and 10 of 57 threads; the second answer, with one thread in all,
    // is for the pull below.
    answer("get_forum", { forumReply(threads(1, 10), 57, subForums), forumReply(threads(1, 1), 1) });
    openList("lk://forumTableView/5");
    auto rows = table();
    // The sixteen rows are: the Forums header and three forums (0 to 3), the Threads header at 4,
    // ten threads (5 to 14), and the Viewing row at 15.
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[0], "== Forums");
    EXPECT_EQ(rows[4], "== Threads (10 of 57)");
    EXPECT_EQ(rows[15], "Viewing 10 of 57 threads.");
    EXPECT_EQ(viewingRow()->cButtonText(), "Load More Threads");

    ASSERT_TRUE(pullToRefresh(70));
    runUntilIdle();
    // With a single thread the caption uses the singular, and with nothing left to load the row
    // has no button.
    EXPECT_EQ(table().back(), "Viewing 1 of 1 thread.");
    EXPECT_FALSE(viewingRow()->hasAnyButton());
}

TEST_F(ForumScreenTest, SectionsStartWhereTheirTitleChanges)
{
    // Sub-forums by "section_title", search results by "forum_title"; a
    // title seen again later starts another section.
    kit::Value subForums = kit::Value::array();
    for (const char* section : { "Talk", "Talk", "Site", "Talk" }) {
        auto f = forum(10, "F");
        f.set("section_title", section);
        subForums.push(f);
    }
    kit::Value found = kit::Value::array();
    for (const char* title : { "Cameras", "Cameras", "Lenses", "Cameras" }) {
        auto t = thread(1);
        t.set("forum_title", title);
        found.push(t);
    }
    // Each command gets one fixed reply here instead of a scripted list, so both lists below can
    // be opened in turn.
    transport().replyToCommand("get_forum", forumReply(kit::Value::array(), 0, subForums));
    kit::Value data = kit::Value::object();
    data.set("threads", found);
    data.set("total_threads", 4);
    transport().replyToCommand("search", success(data));

    openList("lk://forumTableView/index");
    // The index has no threads and so no Viewing row; the results list, with 4 threads, ends with
    // one.
    EXPECT_EQ(table(), (std::vector<std::string> { "== Talk", "F", "F", "== Site", "F", "== Talk", "F" }));
    openList("lk://forumTableView/searchresults?query=x");
    EXPECT_EQ(table(), (std::vector<std::string> { "== Cameras", "Thread 1", "Thread 1", "== Lenses", "Thread 1", "== Cameras",
                           "Thread 1", "Viewing 4 of 4 threads." }));
}

TEST_F(ForumScreenTest, AnErrorRecordReplacesTheWholeTable)
{
    // A null error is shown as the screen's own no-results text, and a text error is shown as
    // given.
    for (const auto& [error, shown] : std::vector<std::pair<kit::Value, std::string>> {
             { kit::Value::null(), "No results were returned from this search." }, { "Search terms too short.", "Search terms too short." } }) {
        kit::Value record = kit::Value::object();
        record.set("error", error);
        kit::Value data = kit::Value::object();
        data.set("threads", kit::Array { record });
        data.set("total_threads", 0);
        answer("search", { success(data) });
        openList("lk://forumTableView/searchresults?query=x");
        // The whole table is an empty section header followed by the message row, with no thread
        // or Viewing rows.
        EXPECT_EQ(table(), (std::vector<std::string> { "== ", shown }));
        pressBack();
    }
}

TEST_F(ForumScreenTest, RowsChooseTheirIconAndEscapeWhatGoesIntoTheirRoutes)
{
    const std::string icons = std::string(kForumURL) + "/colloquo/icons/";
    struct Case {
        kit::Value record;
        std::string icon;
        std::string url;
    };
    // Takes the record by value, sets one key and returns the copy, so each case starts from an
    // untouched forum record.
    auto with = [](kit::Value record, const char* key, kit::Value value) {
        record.set(key, std::move(value));
        return record;
    };
    // Titles are percent-encoded into the route: "Two words" becomes Two%20words, and & and =
    // become %26 and %3D, so a title cannot add query keys of its own.
    const std::vector<Case> cases {
        { with(forum(12, "Two words"), "icon", "missing.png"), icons + "missing.png", "lk://forumTableView/12?title=Two%20words" },
        { forum(12, "A&conversation=1"), "bundle://forum-icon.png", "lk://forumTableView/12?title=A%26conversation%3D1" },
        { with(forum(12, "F"), "new", false), "bundle://forum-icon-no.png", "lk://forumTableView/12?title=F" },
        // A name that could climb out of the icon folder is no icon.
        { with(forum(12, "F"), "icon", "../../secret"), "bundle://forum-icon.png", "lk://forumTableView/12?title=F" },
        { with(forum(12, "F"), "icon", "a\\b.png"), "bundle://forum-icon.png", "lk://forumTableView/12?title=F" },
        { with(forum(12, "Site"), "link", "https://example.org/"), "bundle://link.png", "https://example.org/" },
        { with(forum(12, "Site"), "link", "  "), "bundle://forum-icon.png", "lk://forumTableView/12?title=Site" },
        // An id that is not a number opens nothing.
        { with(forum(12, "F"), "id", "12&cmd=logout"), "bundle://forum-icon.png", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.toJson());
        // forumRow returns a general row, so it is cast to ForumTableItem to read the icon and the
        // route.
        auto row = std::dynamic_pointer_cast<cq::ForumTableItem>(cq::ForumTableBuilder::forumRow(c.record));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->imageURL(), c.icon);
        EXPECT_EQ(row->URL(), c.url);
    }

    cq::ForumTableBuilder::Context context;
    context.searchText = "a&b";
    auto t = thread(4, "Tea & cake");
    t.set("prefix", "Poll");
    t.set("jump_to_post", 1);
    t.set("post_id", "99");
    auto row = cq::ForumTableBuilder::threadRow(t, context);
    // The prefix joins the title as "Poll: ". The route encodes the colon as %3A and the search
    // text a&b as a%26b, and it gets gotopost=99 from post_id because jump_to_post is set.
    EXPECT_EQ(row->threadTitle(), "Poll: Tea & cake");
    EXPECT_EQ(row->URL(), "lk://threadTableView/4?title=Poll%3A%20Tea%20%26%20cake&search=a%26b&announcement=0&gotopost=99");
    EXPECT_EQ(row->threadPosts(), "3");
    EXPECT_EQ(cq::ForumTableBuilder::threadRow(thread(4, "Plain"), context)->threadTitle(), "Plain");
    auto odd = thread(4);
    odd.set("thread_id", "4/../9");
    // A thread id that is not a plain number gives the row no route at all.
    EXPECT_EQ(cq::ForumTableBuilder::threadRow(odd, context)->URL(), "");
    auto notice = thread(8, "Read me");
    notice.set("announcement_id", 3);
    // With true, the sticky row is routed as an announcement and carries its announcement id; with
    // false, the id is left out and announcement is 0.
    EXPECT_EQ(cq::ForumTableBuilder::stickyRow(notice, true)->URL(), "lk://threadTableView/8?title=Read%20me&announcement=1&announcementid=3");
    EXPECT_EQ(cq::ForumTableBuilder::stickyRow(notice, false)->URL(), "lk://threadTableView/8?title=Read%20me&announcement=0");
}

TEST_F(ForumScreenTest, TheHeaderStripSwitchesBetweenThreadsStickiesAndAnnouncements)
{
    kit::Value data = kit::Value::object();
    data.set("forums", kit::Array { forum(11, "Sub") });
    data.set("threads", threads(1, 12));
    data.set("total_threads", 12);
    data.set("threads_sticky", threads(20, 2));
    auto notice = thread(30, "Notice");
    notice.set("announcement_id", 4);
    data.set("announcements", kit::Array { notice });
    transport().replyToCommand("get_forum", success(data));
    auto screen = openList("lk://forumTableView/5");
    // A reply that has stickies and announcements gives the screen a three-tab strip tagged
    // kStickiesStripTag.
    auto strip = screen->headerBar();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->tag(), ForumTableViewController::kStickiesStripTag);
    ASSERT_EQ(strip->items().size(), 3u);
    EXPECT_EQ(strip->items()[2]->title(), "Announcements");

    ASSERT_TRUE(strip->tapTab(2));
    EXPECT_EQ(table(), (std::vector<std::string> { "== Forums", "Sub", "== Announcements (1)", "Notice", "Viewing 1 announcement." }));
    ASSERT_TRUE(strip->tapTab(1));
    EXPECT_EQ(table(), (std::vector<std::string> { "== Forums", "Sub", "== Sticky Threads (2)", "Thread 20", "Thread 21",
                           "Viewing 2 sticky threads." }));
    ASSERT_TRUE(strip->tapTab(0));
    // Back on tab 0 the rows are the Forums header, Sub, the Threads header, 12 threads and the
    // Viewing row: 16 in all.
    EXPECT_EQ(table().size(), 16u);
    EXPECT_EQ(table()[2], "== Threads (12 of 12)");
    // The search bar sits above the strip and stays hidden until pulled down.
    EXPECT_EQ(strip->frame().y, 40);
    EXPECT_EQ(visibleTable()->contentOffset().y, 40);
}

TEST_F(ForumScreenTest, AProtectedForumAsksForItsPasswordOnce)
{
    struct Case {
        const char* answer; // empty: cancel
        bool right;
    };
    // The three cases are the right password, a wrong one, and cancelling the prompt.
    for (const auto& c : { Case { "letmein", true }, Case { "wrong", false }, Case { "", false } }) {
        SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
        transport().clearRequests();
        // The first answer rejects the forum as protected, which brings up the login prompt; the
        // second answers the retry with the password.
        answer("get_forum", { failure("This forum is protected.", 54),
                                c.right ? forumReply(threads(1, 2), 2) : failure("This forum is protected.", 54) });
        open("lk://forumTableView/4?title=Staff");
        runUntilIdle();
        auto prompt = topScreen<cq::LoginPopupViewController>();
        ASSERT_TRUE(prompt);
        // The route lives only while the prompt is being opened.
        EXPECT_NE(navigator().patternForURL("lk://loginPopup"), "lk://loginPopup");

        if (*c.answer) {
            ASSERT_TRUE(typeInto(prompt->password(), c.answer));
            ASSERT_TRUE(pressBarButton("Done"));
        } else {
            ASSERT_TRUE(pressBarButton("Cancel"));
        }
        runUntilIdle();
        // Cancelling sends nothing further: only the first request exists, and the screen behind
        // comes back into view.
        if (!*c.answer) {
            EXPECT_TRUE(std::dynamic_pointer_cast<cqtest::BaseScreen>(visibleScreen()));
            EXPECT_EQ(transport().requests().size(), 1u);
            continue;
        }
        // The retry repeats the first-page request, with the typed password added.
        const auto& again = *transport().lastRequest();
        EXPECT_EQ(field(again, "password"), c.answer);
        EXPECT_EQ(field(again, "forumid"), "4");
        EXPECT_EQ(field(again, "perpage"), "10");
        EXPECT_EQ(field(again, "page"), "1");
        if (c.right) {
            EXPECT_EQ(table().back(), "Viewing 2 of 2 threads.");
            pressBack();
            continue;
        }
        // A wrong password gives an alert, and the prompt is closed rather than shown again, so
        // the password is asked for only once.
        auto alert = window().topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "Incorrect password specified.");
        EXPECT_FALSE(std::dynamic_pointer_cast<cq::LoginPopupViewController>(visibleScreen()));
        ASSERT_TRUE(pressAlertButton("OK"));
        runUntilIdle();
        EXPECT_TRUE(std::dynamic_pointer_cast<cqtest::BaseScreen>(visibleScreen()));
    }
}

TEST_F(ForumScreenTest, PostingRightsFollowTheReplyAndTheSignIn)
{
    struct Case {
        bool signedIn;
        std::optional<bool> canAttach;
        bool expectPost;
        bool expectAttach;
    };
    // Signed in with canattach absent, attaching is allowed; canattach false forbids it; a guest
    // can neither post nor attach, even when the reply allows both.
    for (const auto& c : { Case { true, std::nullopt, true, true }, Case { true, false, true, false }, Case { false, true, false, false } }) {
        hub().setLoggedIn(c.signedIn);
        kit::Value data = kit::Value::object();
        data.set("threads", threads(1, 1));
        data.set("total_threads", 1);
        data.set("canpost", true);
        if (c.canAttach) {
            data.set("canattach", *c.canAttach);
        }
        data.set("prefixes", kit::Array { kit::Value::object().set("prefixid", "3").set("prefixcaption", "Question") });
        answer("get_forum", { success(data) });
        auto screen = openList("lk://forumTableView/5");
        EXPECT_EQ(screen->canPost(), c.expectPost);
        EXPECT_EQ(screen->canAttach(), c.expectAttach);
        // No prefix is required, so "No Prefix" comes first.
        ASSERT_EQ(screen->prefixes().size(), 2u);
        EXPECT_EQ(screen->prefixes()[0]["prefixid"].stringValue(), "__NOPREFIX__");
        EXPECT_EQ(screen->prefixes()[0]["prefixcaption"].stringValue(), "No Prefix");
        pressBack();
    }
}

TEST_F(ForumScreenTest, AConnectionFailureIsRepeatedOnceThenShownAndOffersAWayOut)
{
    cq::cqIsBranded = 0;
    // The shared home screen counts how often Exit leads back to it.
    auto home = std::make_shared<HomeScreen>();
    navigator().map("lk://home", [home](const std::string&, const kit::Value&) { return home; }, kit::RouteKind::Shared);
    navigator().viewControllerForURL("lk://home");
    answer("get_forum", { FakeReply::connectionFailure("Could not connect to the server.") });

    // A sub-forum keeps its way back.
    auto pushed = openList("lk://forumTableView/5");
    // Two requests: the failed connection is tried once more before the alert is shown.
    EXPECT_EQ(transport().requestsFor("get_forum").size(), 2u);
    auto alert = window().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Connection error: Could not connect to the server.");
    // After the failure the loading view is gone, and the screen marks itself to reload when it
    // appears again.
    EXPECT_FALSE(pushed->loadingView());
    EXPECT_TRUE(pushed->reloadOnAppear());
    EXPECT_FALSE(pushed->navigationItem().leftBarButtonItem());
    ASSERT_TRUE(pressAlertButton("OK"));

    // A tab's first screen offers "Exit" to the screen that opened the forum.
    auto root = ForumTableViewController::initWithForumID("5", {});
    window().setRootViewController(kit::NavigationController::withRoot(root));
    runUntilIdle();
    ASSERT_TRUE(pressAlertButton("OK"));
    ASSERT_TRUE(pressBarButton("Exit"));
    EXPECT_EQ(home->exits, 1);
}

TEST_F(ForumScreenTest, TheNewThreadComposerGetsSendBackAfterAFailedPostAndClosesAfterASentOne)
{
    answer("get_forum", { forumReply(threads(1, 2), 2) });
    const auto down = FakeReply::connectionFailure("Could not connect to the server.");
    // Two connection failures and then a success: the first send fails even after its repeat, and
    // the second send gets the success.
    answer("post_message", { down, down, success(kit::Value::object()) });
    auto screen = openList("lk://forumTableView/5");
    auto composer = std::make_shared<kit::MessageController>();
    auto& handOver = screen->composerHandOver();
    handOver.present(*screen, composer);
    for (bool fails : { true, false }) {
        composer->showActivityView(true);
        handOver.sending(ForumTableViewController::kNewThreadMode);
        screen->sendRequest(ForumTableViewController::kNewThreadMode, { { "cmd", "post_message" }, { "forumid", "5" } });
        runUntilIdle();
        if (fails) {
            // The failure reached no server: repeated once, then shown.
            EXPECT_EQ(transport().requestsFor("post_message").size(), 2u);
            ASSERT_TRUE(pressAlertButton("OK"));
            // A failure stops the composer's activity and leaves the composer with the hand-over,
            // so the user can send again.
            EXPECT_FALSE(composer->isShowingActivity());
            EXPECT_EQ(handOver.composer(), composer);
        }
    }
    // After the sent post, the hand-over drops the composer and no modal screen is left.
    EXPECT_FALSE(handOver.composer());
    EXPECT_TRUE(window().modalViewControllers().empty());
    // Shown again, the list loads anew with the new thread.
    EXPECT_EQ(transport().requestsFor("get_forum").size(), 2u);
}

TEST_F(ForumScreenTest, AnUnreadableReplyLeavesTheTableAsItWas)
{
    // The second answer is HTML rather than JSON, so the pull gets a reply it cannot parse.
    answer("get_forum", { forumReply(threads(1, 3), 3), FakeReply::text("<html>Fatal error</html>") });
    openList("lk://forumTableView/5");
    const auto before = table();
    ASSERT_TRUE(pullToRefresh(70));
    runUntilIdle();
    auto alert = window().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Parse Error");
    // The rows from before the pull are kept as they were, and not cleared.
    EXPECT_EQ(table(), before);
}

TEST_F(ForumScreenTest, ReleasingTheScreenCancelsItsRequestAndStopsListening)
{
    auto& center = kit::NotificationCenter::defaultCenter();
    const auto listening = center.observerCount("refreshForumList");
    transport().setHolding(true);
    // The weak pointer shows whether the screen is freed once it leaves the stack.
    std::weak_ptr<ForumTableViewController> weak;
    {
        auto screen = openList("lk://forumTableView/5");
        weak = screen;
        EXPECT_EQ(center.observerCount("refreshForumList"), listening + 1);
        EXPECT_EQ(transport().pendingCount(), 1u);
    }
    ASSERT_TRUE(pressBack());
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(transport().pendingCount(), 0u);
    EXPECT_EQ(transport().cancelledCount(), 1u);
    // Freeing the screen cancels its held request and removes its refreshForumList observer, which
    // brings the count back to where it started.
    EXPECT_EQ(center.observerCount("refreshForumList"), listening);
}

TEST_F(ForumScreenTest, SearchAddressesSendOnlySearchesAndTheirKeys)
{
    // Links in posts and messages can name any route: a results address
    // that asks for another command opens nothing and sends nothing.
    for (const char* url : { "lk://forumTableView/searchresults?cmd=delete_post&postid=5", "lk://forumTableView/searchresults?cmd=logout",
             "lk://forumTableView/12abc", "lk://forumTableView/-3", "lk://forumTableViewJump/x" }) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(navigator().open(url));
        runUntilIdle();
        EXPECT_TRUE(transport().requests().empty());
    }

    // A search command gets through with its own keys, but do and forumid are dropped, and perpage
    // is 10 instead of the 500 asked for.
    auto screen = openList("lk://forumTableView/searchresults?cmd=search_finduser&userid=3&showposts=1&do=delete&forumid=1%26x&perpage=500");
    ASSERT_TRUE(screen);
    const auto& request = *transport().lastRequest();
    EXPECT_EQ(field(request, "cmd"), "search_finduser");
    EXPECT_EQ(field(request, "userid"), "3");
    EXPECT_EQ(field(request, "showposts"), "1");
    EXPECT_EQ(field(request, "perpage"), "10");
    EXPECT_FALSE(request.field("do"));
    EXPECT_FALSE(request.field("forumid"));
    EXPECT_TRUE(screen->searchPosts());
    EXPECT_EQ(screen->title(), "Search Results");
}

TEST_F(ForumScreenTest, RowTapsOpenTheirRoutes)
{
    mapThreadScreen();
    auto fresh = thread(4, "Tea & cake");
    fresh.set("new_posts", 1);
    kit::Value data = kit::Value::object();
    data.set("threads", kit::Array { fresh });
    data.set("total_threads", 1);
    transport().replyToCommand("search", success(data));
    auto screen = openList("lk://forumTableView/searchresults?query=cake%20%26%20tea");
    ASSERT_TRUE(tapRowTitled("Tea & cake"));
    auto opened = topScreen<ThreadScreen>();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->threadID, "4");
    EXPECT_EQ(opened->query["title"].stringValue(), "Tea & cake");
    // The route's query is decoded on the way: cake%20%26%20tea reaches the thread screen as "cake
    // & tea".
    EXPECT_EQ(opened->query["search"].stringValue(), "cake & tea");
    EXPECT_EQ(opened->query["announcement"].stringValue(), "0");
    // The thread screen marks the row read when it shows the last page.
    ASSERT_TRUE(screen->tappedItem());
    EXPECT_EQ(screen->tappedItem()->threadTitle(), "Tea & cake");
    ASSERT_TRUE(pressBack());

    // A sub-forum opens another forum screen under its name; a plug-in's
    // link row opens only what content may open.
    auto sub = forum(11, "Intro & more");
    auto bad = forum(5, "Bad");
    bad.set("link", "javascript:alert(1)");
    transport().replyToCommand("get_forum", forumReply(kit::Value::array(), 0, kit::Array { sub, bad }));
    openList("lk://forumTableView/index");
    // The javascript: link opens nothing, so the index stays on top.
    ASSERT_TRUE(tapRowTitled("Bad"));
    EXPECT_TRUE(topScreen<ForumTableViewController>());
    ASSERT_TRUE(tapRowTitled("Intro & more"));
    runUntilIdle();
    auto inner = topScreen<ForumTableViewController>();
    ASSERT_TRUE(inner);
    // The sub-forum row opens forum 11, with the row's unescaped name as the navigation title.
    EXPECT_EQ(inner->forumID(), 11);
    EXPECT_EQ(inner->navigationItem().title(), "Intro & more");
}

TEST_F(ForumScreenTest, TheAdRowEndsTheThreadsAsTheForumAndTheOptionsSay)
{
    struct Case {
        int ads;
        kit::Value options;
        std::string admob;
        std::string row; // the row before "Viewing", or the last thread
    };
    auto option = [](const char* key, const char* value) { return kit::Value::object().set(key, value); };
    // With ads 2 an ad row precedes the Viewing row. With 1|4, or with CQ_IGNORE_ADS, there is no
    // ad row and the last thread sits there instead. An AdMob unit id swaps the WebView for a
    // banner, and the JumpTap option swaps it for the widget.
    const std::vector<Case> cases {
        { 2, kit::Value::object(), "", "WebView" },
        { 1 | 4, kit::Value::object(), "", "Thread 2" },
        { 2, option("CQ_IGNORE_ADS", "1"), "", "Thread 2" },
        { 2, kit::Value::object(), "unit-7", "AdMobBannerView" },
        { 2, option("CQ_JUMPTAP_PUBLISHER_ID", "pub-1"), "unit-7", "JTAdWidget" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row + " with ads " + std::to_string(c.ads));
        hub().setOptions(c.options);
        hub().setAdMobPublisherID(c.admob);
        kit::Value reply = kit::Value::object();
        reply.set("success", true);
        reply.set("ads", c.ads);
        reply.set("data", kit::Value::object().set("threads", threads(1, 2)).set("total_threads", 2));
        answer("get_forum", { FakeReply::json(reply.toJson()) });
        auto screen = openList("lk://forumTableView/5");
        auto rows = table();
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[rows.size() - 2], c.row);
        EXPECT_EQ(rows.back(), "Viewing 2 of 2 threads.");
        if (auto web = std::dynamic_pointer_cast<kit::WebView>(screen->adView())) {
            EXPECT_EQ(web->requestURL(), std::string(kForumURL) + "/colloquo/ad.php?p=fb");
            // A tapped link leaves the ad: it opens through the navigator.
            EXPECT_FALSE(web->tapLink("https://example.org/offer"));
            runUntilIdle();
            EXPECT_EQ(navigator().lastOpen()->url, "https://example.org/offer");
            pressBack();
        }
        if (auto banner = std::dynamic_pointer_cast<kit::AdMobBannerView>(screen->adView())) {
            EXPECT_EQ(banner->adUnitID(), "unit-7");
            EXPECT_EQ(banner->requestCount(), 1);
            EXPECT_EQ(banner->frame().size(), kit::AdMobBannerView::kBannerSize);
        }
        if (auto widget = std::dynamic_pointer_cast<kit::JTAdWidget>(screen->adView())) {
            ASSERT_EQ(widget->ads().size(), 1u);
            EXPECT_EQ(widget->ads()[0].publisherId, "pub-1");
            EXPECT_EQ(widget->frame().height, 50);
            // Advancing the clock by 60 makes the widget take a second ad.
            advance(60);
            EXPECT_EQ(widget->ads().size(), 2u);
            // Rebuilding the rows keeps the widget.
            ASSERT_TRUE(pullToRefresh(70));
            runUntilIdle();
            // The pull rebuilds the rows, but the screen reuses the same widget object.
            EXPECT_EQ(screen->adView(), widget);
        }
        pressBack();
    }
}

TEST_F(ForumScreenTest, BarButtonsLeadOutOfTheForumAndRefreshSearchResults)
{
    cq::cqIsBranded = 0;
    auto home = std::make_shared<HomeScreen>();
    navigator().map("lk://home", [home](const std::string&, const kit::Value&) { return home; }, kit::RouteKind::Shared);
    navigator().viewControllerForURL("lk://home");
    answer("get_forum", { forumReply(threads(1, 1), 1) });
    answer("search", { forumReply(threads(1, 1), 1) });
    answer("search_getnew", { forumReply(threads(1, 1), 1) });

    for (const char* url : { "lk://forumTableView/index", "lk://forumTableView/newthreads" }) {
        SCOPED_TRACE(url);
        auto screen = openList(url);
        // The index and the current list both put Exit on the left, and each press reaches the
        // home screen.
        ASSERT_TRUE(pressBarButton("Exit"));
        // "Exit" stands where the back button would be.
        screen->navigationController()->popViewController(false);
    }
    EXPECT_EQ(home->exits, 2);
    auto forum = openList("lk://forumTableView/5");
    // A numbered forum has no left bar button of its own.
    EXPECT_FALSE(forum->navigationItem().leftBarButtonItem());
    pressBack();

    openList("lk://forumTableView/searchresults?query=x");
    // On search results, the right bar button sends the search again, which makes two search
    // requests.
    ASSERT_TRUE(pressBarButton(BarSide::Right));
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("search").size(), 2u);
}

TEST_F(ForumScreenTest, TitlesAndToolbarFollowTheListAndTheSignIn)
{
    transport().replyToCommand("get_forum", forumReply(kit::Value::array(), 0));
    transport().replyToCommand("search_getnew", forumReply(kit::Value::array(), 0));
    auto index = openList("lk://forumTableView/index");
    EXPECT_EQ(index->title(), "Forums");
    EXPECT_EQ(index->navigationItem().title(), "Forum");
    EXPECT_EQ(index->tabBarItem()->image(), "tabForums.png");
    // Guests get the toolbar with "Login" and "Register".
    ASSERT_EQ(index->toolbarItems().size(), 3u);
    EXPECT_EQ(index->toolbarItems()[0]->displayTitle(), "Login");
    EXPECT_FALSE(index->navigationController()->isToolbarHidden());
    pressBack();

    hub().setLoggedIn(true);
    auto current = openList("lk://forumTableView/newthreads");
    EXPECT_EQ(current->title(), "Current");
    EXPECT_EQ(current->navigationItem().title(), "Current Threads");
    EXPECT_EQ(current->tabBarItem()->image(), "tabCurrent.png");
    // A signed-in user on the current list gets a hidden toolbar and no search bar.
    EXPECT_TRUE(current->navigationController()->isToolbarHidden());
    EXPECT_FALSE(current->searchBar());

    // The Jump route builds a fake forum. Its title stays "Forums", while the navigation title
    // comes from the route's title parameter.
    auto jump = std::dynamic_pointer_cast<ForumTableViewController>(open("lk://forumTableViewJump/12?title=Off%20Topic"));
    ASSERT_TRUE(jump);
    EXPECT_TRUE(jump->fakeForum());
    EXPECT_EQ(jump->forumID(), 12);
    EXPECT_EQ(jump->title(), "Forums");
    EXPECT_EQ(jump->navigationItem().title(), "Off Topic");
}

}
