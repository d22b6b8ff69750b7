/*
 * Tests the subscriptions screen's two lists: subscribed threads, fetched with get_subscriptions,
 * and favourite forums, fetched with get_forum_data. Each test queues JSON replies per command on
 * transport(), and the tests' own notes treat them as answered in the order they were queued, so
 * each queue is laid out in the order the screen will ask. threadsReply and forumsReply build
 * those bodies, setFavorites writes the stored favourite id list and favorites() reads it back
 * after an edit. pager() and forumRows() turn the visible table into plain values to compare.
 * setPerFetch and setFavorites must run before the screen opens, because the page size and the ids
 * asked for come from them.
 */
#include "CommunityFixture.h"

#include "community/SubscriptionViewController.h"
#include "core/ButtonTableItem.h"
#include "core/CQTableLongTextItem.h"
#include "core/Edition.h"
#include "core/ForumOpener.h"
#include "core/ForumTableItem.h"
#include "kit/base/NotificationCenter.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/TabBarItem.h"
#include "rows/ThreadSummaryTableItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::ButtonTableItem;
using cq::ForumTableItem;
using cq::SubscriptionViewController;
using cq::ThreadSummaryTableItem;
using cqtest::FakeReply;

// `n` subscribed threads from id `first` on, of `total`, in forums named
// by `forums` (one per thread, the last repeated).
std::string threadsReply(int first, int n, int total, std::vector<std::string> forums = { "General" })
{
    // Threads are joined with commas inside the "threads" array, so n = 0 yields an empty array
    // with only the total; e.g. threadsReply(5, 2, 6) gives threads 5 and 6 of a total of 6.
    std::string threads;
    for (int i = 0; i < n; ++i) {
        const int id = first + i;
        // The forum index is clamped to the last entry, so with the default single "General" every
        // thread lands in one forum and one table section.
        const auto& forum = forums[std::min<std::size_t>(static_cast<std::size_t>(i), forums.size() - 1)];
        // new_posts alternates with the id (odd ids have 1, even ids 0), and every thread claims
        // 12000 posts.
        threads += std::string(threads.empty() ? "" : ",") + R"({"forum_title":")" + forum + R"(","thread_id":)"
            + std::to_string(id) + R"(,"thread_title":"Thread )" + std::to_string(id)
            + R"(","new_posts":)" + std::to_string(id % 2) + R"(,"total_posts":12000})";
    }
    // The header carries pm_notices 1 and sub_notices 2; these are the counts a successful reply
    // is expected to post through setCounts.
    return R"({"success":true,"pm_notices":1,"sub_notices":2,"data":{"total_threads":)" + std::to_string(total)
        + R"(,"threads":[)" + threads + "]}}";
}

// A record for each id, named "Forum <id>", in the order given.
std::string forumsReply(const std::vector<int>& ids)
{
    std::string forums;
    // Ids are written as JSON strings, and each name is "Forum <id>", which forumRows() cuts back
    // to the bare id.
    for (int id : ids)
        forums += std::string(forums.empty() ? "" : ",") + R"({"id":")" + std::to_string(id) + R"(","name":"Forum )"
            + std::to_string(id) + R"("})";
    return R"({"success":true,"data":{"forums":[)" + forums + "]}}";
}

class SubscriptionScreenTest : public cqtest::CommunityFixture {
protected:
    void SetUp() override
    {
        CommunityFixture::SetUp();
        signIn("vb40", "1.8.0");
        mapStandardRoutes({ "lk://subscriptions" });
    }

    void setPerFetch(int perFetch)
    {
        // The value is stored first and then readPreferences() is called, so the hub picks up the
        // new page size before the next request is built.
        defaults().setObject("CQ_THREADS_PER_FETCH", perFetch);
        hub().readPreferences();
    }

    void setFavorites(const std::string& favs)
    {
        // The favourite list is one comma-separated string stored with the cached forum info for
        // kForumID.
        ASSERT_TRUE(hub().cacheForumInfo(kForumID, "Forum", std::string(kForumURL), favs, std::nullopt));
    }
    std::string favorites() { return hub().getCurrentForumInfo()["favs"].stringValue(); }

    std::shared_ptr<SubscriptionViewController> openSubscriptions()
    {
        open("lk://subscriptions");
        runUntilIdle();
        return topScreen<SubscriptionViewController>();
    }

    // Switches to the favourite forums.
    void showForums(const std::shared_ptr<SubscriptionViewController>& screen)
    {
        // Tab 1 is the favourite forums and tab 0 the threads. Running until idle lets the
        // get_forum_data reply fill the table before the caller reads it.
        ASSERT_TRUE(screen->threadsForumsBar()->tapTab(1));
        runUntilIdle();
    }

    std::shared_ptr<ButtonTableItem> pager()
    {
        auto table = visibleTable();
        // Returns null when no table is visible or it has no sections, so callers can ASSERT on
        // the result.
        if (!table || table->numberOfSections() == 0)
            return nullptr;
        const int section = table->numberOfSections() - 1;
        // The pager is taken to be the last row of the last section.
        return itemAt<ButtonTableItem>(section, table->numberOfRowsInSection(section) - 1);
    }

    // The rows of the forum list, blocks as "^" (previous page) and "v" (next page).
    std::vector<std::string> forumRows()
    {
        std::vector<std::string> out;
        // Only section 0 is read; every row that is not a drag block is cut after its first space,
        // so "Forum 12" becomes "12".
        for (const auto& text : rowTexts(0)) {
            if (text == "Drag favorite above to move to previous page")
                out.push_back("^");
            else if (text == "Drag favorite below to move to next page")
                out.push_back("v");
            else
                out.push_back(text.substr(text.find(' ') + 1));
        }
        return out;
    }
};

TEST_F(SubscriptionScreenTest, SubscribedThreadsAreGroupedByForumWithTheirRowsAndURLs)
{
    // The three threads give the id as a number (7), as a numeric string ("8"), and as a string
    // that is not a number ("9/../x"), so every way of reading the id is covered.
    transport().replyToCommand("get_subscriptions", FakeReply::json(R"({"success":true,"data":{"total_threads":3,"threads":[
        {"forum_title":"Photography","thread_id":7,"thread_title":"Harbour & dusk","thread_preview":"p","post_username":"Olaf",
         "post_lastposttime":"Today","new_posts":2,"avatarurl":"https://x/a.png","attach":true,"poll":false,"total_posts":10500},
        {"forum_title":"Photography","thread_id":"8","thread_title":"Lens","new_posts":0},
        {"forum_title":"General","thread_id":"9/../x","thread_title":"Odd","new_posts":0}]}})"));
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "Subscribed");
    EXPECT_EQ(screen->tabBarItem()->image(), "tabBookmark.png");
    // With no CQ_THREADS_PER_FETCH set, the request asks for 10 per page, starting at page 1.
    EXPECT_EQ(formOf(last()), (Fields { { "cmd", "get_subscriptions" }, { "page", "1" }, { "perpage", "10" },
                                  { "previewtype", std::to_string(hub().pPreviewType()) } }));

    const auto all = sections();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], "Photography: Harbour & dusk, Lens");
    // Only the first 14 characters are compared, which covers the forum name and the first title.
    EXPECT_EQ(all[1].substr(0, 14), "General: Odd, ");

    auto first = itemAt<ThreadSummaryTableItem>(0, 0);
    ASSERT_TRUE(first);
    // The title is percent-escaped ("&" becomes %26, spaces become %20), and decsub carries the
    // thread's new_posts count, 2.
    EXPECT_EQ(first->URL(), "lk://threadTableView/7?title=Harbour%20%26%20dusk&decsub=2");
    EXPECT_EQ(first->threadAvatar(), "https://x/a.png");
    EXPECT_TRUE(first->hasAttachments());
    EXPECT_FALSE(first->hasPoll());
    // 10500 posts are shown rounded down as "10K+".
    EXPECT_EQ(first->threadPosts(), "10K+");
    EXPECT_EQ(itemAt<ThreadSummaryTableItem>(0, 1)->URL(), "lk://threadTableView/8?title=Lens&decsub=0");
    auto odd = itemAt<ThreadSummaryTableItem>(1, 0);
    EXPECT_EQ(odd->URL(), "") << "an id that is not a number opens nothing";
    EXPECT_EQ(odd->threadID(), -1);

    // A tapped new row is remembered for the thread screen.
    navigator().map("lk://threadTableView/(initWithThreadID:)", [](const std::string&, const kit::Value&) {
        return std::make_shared<cqtest::BaseScreen>();
    });
    ASSERT_TRUE(tapRow(0, 0));
    EXPECT_EQ(screen->tappedItem(), first);
}

TEST_F(SubscriptionScreenTest, ThePagerRowAndTheHeaderFollowTheTotal)
{
    // header is the expected height of the table header: 40 for a single page and 80 when the page
    // strip is added.
    struct Case {
        int total;
        int page;
        const char* left;
        const char* right;
        const char* caption;
        double header;
    } cases[] = {
        { 10, 1, nullptr, nullptr, "You are on page 1 of 1.\nThere are 10 subscriptions in this folder.", 40 },
        { 1, 1, nullptr, nullptr, "You are on page 1 of 1.\nThere is 1 subscription in this folder.", 40 },
        { 11, 1, nullptr, "Next Page", "You are on page 1 of 2.\nThere are 11 subscriptions in this folder.", 80 },
        { 25, 2, "Previous Page", "Next Page", "You are on page 2 of 3.\nThere are 25 subscriptions in this folder.", 80 },
        { 25, 3, "Previous Page", nullptr, "You are on page 3 of 3.\nThere are 25 subscriptions in this folder.", 80 },
    };
    // One reply is queued per case, in case order: the first is used by opening the screen and
    // each later one by the pageChanged call for that case.
    for (const auto& c : cases)
        transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, std::min(c.total, 10), c.total)));
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.total);
        if (i > 0) {
            // pageChanged is called directly with the screen's own strip, just as a tap on the
            // strip would call it.
            screen->pageChanged(*screen->pageTabStrip(), c.page);
            runUntilIdle();
        }
        auto row = pager();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->lButtonText(), c.left ? std::optional<std::string>(c.left) : std::nullopt);
        EXPECT_EQ(row->rButtonText(), c.right ? std::optional<std::string>(c.right) : std::nullopt);
        EXPECT_EQ(row->caption(), c.caption);
        EXPECT_EQ(visibleTable()->tableHeaderView()->frame().height, c.header);
        // The page strip is in the view only when the header is 80 high, which means more than one
        // page.
        EXPECT_EQ(screen->pageTabStrip()->superview() != nullptr, c.header == 80);
    }
}

TEST_F(SubscriptionScreenTest, ThePagerButtonsTurnThePagesAndAZeroPerFetchDividesNothing)
{
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 10, 25)));
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    // Scrolls to row 10, the pager row after the ten threads, before its button is pressed.
    visibleTable()->scrollToRowAtIndexPath({ 0, 10 }, kit::TableViewScrollPosition::Bottom, false);
    ASSERT_TRUE(pressButton("Next Page"));
    EXPECT_EQ(last().field("page"), "2");
    runUntilIdle();
    visibleTable()->scrollToRowAtIndexPath({ 0, 10 }, kit::TableViewScrollPosition::Bottom, false);
    ASSERT_TRUE(pressButton("Previous Page"));
    EXPECT_EQ(last().field("page"), "1");
    popScreen();

    // With a page size of 0 the request still asks for perpage 1, so working out the page count
    // never divides by zero, and the pager row is still built.
    setPerFetch(0);
    screen = openSubscriptions();
    ASSERT_TRUE(screen);
    EXPECT_EQ(last().field("perpage"), "1");
    ASSERT_TRUE(pager());
}

TEST_F(SubscriptionScreenTest, AnEmptyListSaysSoAndSignedOutShowsOnlyTheLabel)
{
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 0, 0)));
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    auto empty = std::dynamic_pointer_cast<kit::ErrorView>(screen->overlayView());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title(), "No Subscriptions");
    // The empty-list overlay starts 40 points below the table's top, which leaves the tab strip
    // above it uncovered.
    EXPECT_EQ(screen->rectForOverlayView().y, visibleTable()->frame().y + 40) << "the tab bar stays visible";
    popScreen();

    // When signed out, opening the screen sends no request and hides the table. Only the
    // logged-out label shows, with no overlay and no right bar button.
    hub().setLoggedIn(false);
    transport().clearRequests();
    screen = openSubscriptions();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(transport().requests().empty());
    EXPECT_TRUE(visibleTable()->isHidden());
    auto label = std::dynamic_pointer_cast<kit::Label>(screen->view()->viewWithTag(SubscriptionViewController::kLoggedOutLabelTag));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "You must be logged in to view your subscriptions.");
    EXPECT_FALSE(label->isHidden());
    EXPECT_FALSE(screen->overlayView());
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());
}

TEST_F(SubscriptionScreenTest, OnlyPluginsOfTheForumListVersionGetTheForumsTab)
{
    struct Case {
        const char* platform;
        const char* version;
        std::size_t tabs;
    } cases[] = {
        { "vb40", "1.7.0", 2 }, { "vb40", "1.6.9", 1 }, { "phpbb30", "1.3.0", 2 }, { "phpbb30", "1.2.9", 1 },
        { "xen10", "1.1.0", 2 }, { "mybb16", "1.0.9", 1 }, { "ipb3", "1.0.0", 2 },
    };
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 1, 1)));
    for (const auto& c : cases) {
        signIn(c.platform, c.version);
        auto screen = openSubscriptions();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->threadsForumsBar()->items().size(), c.tabs) << c.platform << " " << c.version;
        popScreen();
    }
}

TEST_F(SubscriptionScreenTest, EachListKeepsItsPageAndOnlySucceedingRepliesPostCounts)
{
    // With 2 per page, the favourites "3,4,5,-1" put forums 3 and 4 on the first forum page, which
    // is why the request below asks for exactly "3,4".
    setPerFetch(2);
    setFavorites("3,4,5,-1");
    // Answers in turn: page 1, page 3, page 3 again, and a refusal.
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 2, 6)));
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(5, 2, 6)));
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(5, 2, 6)));
    transport().replyToCommand("get_subscriptions",
        FakeReply::json(R"({"success":false,"message":"Busy","pm_notices":0,"sub_notices":0})"));
    transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply({ 3, 4 })));
    // Notifications named setCounts are recorded in posted, so the test can count how many the
    // replies caused.
    watch({ "setCounts" });
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    // The first thread reply succeeded, so exactly one count notification has gone out.
    EXPECT_EQ(posted.size(), 1u);
    screen->pageChanged(*screen->pageTabStrip(), 3);
    runUntilIdle();

    showForums(screen);
    EXPECT_EQ(formOf(last()), (Fields { { "cmd", "get_forum_data" }, { "forumids", "3,4" } }));
    EXPECT_EQ(screen->navigationItem().rightBarButtonItem(), screen->forumSubRightButton());
    EXPECT_EQ(forumRows(), (std::vector<std::string> { "3", "4" }));

    transport().clearRequests();
    // Switching back to the threads tab asks again for page 3, the thread page last shown, and
    // uses the third queued reply.
    ASSERT_TRUE(screen->threadsForumsBar()->tapTab(0));
    EXPECT_EQ(last().field("page"), "3") << "the thread page that was shown";
    runUntilIdle();

    const auto before = posted.size();
    // The refresh uses the refusal. Its message is shown as "Error: Busy", and it adds no
    // setCounts post, even though its counts are present in the reply.
    ASSERT_TRUE(pullToRefresh());
    runUntilIdle();
    EXPECT_EQ(alertText(), "Error: Busy");
    EXPECT_EQ(posted.size(), before) << "a refused reply leaves the badges alone";
}

TEST_F(SubscriptionScreenTest, DeletingTheOnlyThreadOfAPageShowsThePreviousPage)
{
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 10, 11)));
    // After page 2's only thread is deleted, the last queued reply reports a total of 10, so a
    // single page remains.
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(11, 1, 11)));
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 10, 10)));
    transport().replyToCommand("unsubscribe_thread", FakeReply::json(R"({"success":true})"));
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    screen->pageChanged(*screen->pageTabStrip(), 2);
    runUntilIdle();
    ASSERT_EQ(rowTexts(0).front(), "Thread 11");

    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 0 }));
    EXPECT_EQ(formOf(last()), (Fields { { "cmd", "unsubscribe_thread" }, { "threadid", "11" } }));
    runUntilIdle();
    EXPECT_EQ(screen->currentPage(), 1);
    // at(1) is the second form field, which is the page number.
    EXPECT_EQ(formOf(transport().requestsFor("get_subscriptions").back()).at(1), (std::pair<std::string, std::string> { "page", "1" }));
    // Row 10 of page 1 is the pager row, and it refuses deletion.
    EXPECT_FALSE(visibleTable()->userDeletesRow({ 0, 10 })) << "the pager row cannot be deleted";
}

TEST_F(SubscriptionScreenTest, AThreadSwipedAgainWhileItsUnsubscribeIsOutGoesOnceAndThePageBackOnce)
{
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 10, 21)));
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(21, 1, 21)));
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(11, 10, 20)));
    transport().replyToCommand("unsubscribe_thread", FakeReply::json(R"({"success":true})"));
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    screen->pageChanged(*screen->pageTabStrip(), 3);
    runUntilIdle();
    ASSERT_EQ(rowTexts(0).front(), "Thread 21");

    transport().clearRequests();
    // With replies held, both deletes of the same row go out before any answer arrives.
    transport().setHolding(true);
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 0 }));
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 0 }));
    runUntilIdle();
    // Its reply is here, the list without the row is not.
    transport().releaseHeld(1);
    runUntilIdle();
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 0 }));
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("unsubscribe_thread").size(), 1u);
    // A total of 21 on page 3 drops to 20 after the delete, which is 2 pages, so the screen moves
    // back one page, to 2, and asks for page 2 once.
    EXPECT_EQ(screen->currentPage(), 2);
    ASSERT_EQ(transport().requestsFor("get_subscriptions").size(), 1u);
    EXPECT_EQ(formOf(transport().requestsFor("get_subscriptions").back()).at(1), (std::pair<std::string, std::string> { "page", "2" }));

    // Releasing the page-2 reply shows threads 11 to 20.
    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_EQ(rowTexts(0).front(), "Thread 11");
}

TEST_F(SubscriptionScreenTest, FavouriteRowsShowTheirIconsAndOpenOnlyForumsOrWebLinks)
{
    setFavorites("3,4,5,6,7");
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 1, 1)));
    // A URL comes from the record: a forum route by default, an http(s) link as it is, nothing for
    // a javascript link, and a blank link is treated as no link. The icon comes from the "icon"
    // name under kForumURL; otherwise a link icon, or a forum icon chosen by "new".
    transport().replyToCommand("get_forum_data", FakeReply::json(R"json({"success":true,"data":{"forums":[
        {"id":3,"name":"Gear & Talk","icon":"icon-camera"},
        {"id":4,"name":"Read","new":false},
        {"id":5,"name":"Site","link":"https://www.example.org/"},
        {"id":6,"name":"Script","link":"javascript:alert(1)"},
        {"id":7,"name":"Blank","link":"  ","new":true}]}})json"));
    auto screen = openSubscriptions();
    showForums(screen);
    std::vector<std::string> urls, images;
    for (int row = 0; row < 5; ++row) {
        auto item = itemAt<ForumTableItem>(0, row);
        ASSERT_TRUE(item);
        urls.push_back(item->URL());
        images.push_back(item->imageURL());
    }
    EXPECT_EQ(urls, (std::vector<std::string> { "lk://forumTableView/3?title=Gear%20%26%20Talk", "lk://forumTableView/4?title=Read",
                        "https://www.example.org/", "", "lk://forumTableView/7?title=Blank" }));
    EXPECT_EQ(images, (std::vector<std::string> { std::string(kForumURL) + "/colloquo/icons/icon-camera", "bundle://forum-icon-no.png",
                          "bundle://link.png", "bundle://link.png", "bundle://forum-icon.png" }));
}

TEST_F(SubscriptionScreenTest, RowsFollowTheStoredOrderWhateverTheReplysOrder)
{
    // The -1 entry is left out of the request ("12,7,9"). Forum 44, which was never asked for,
    // gets no row, and forum 7, missing from the reply, gets no row but still counts toward
    // totalForums.
    setFavorites("12,-1,7,9");
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 1, 1)));
    // Out of order, one favourite missing, and a forum that was not asked for.
    transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply({ 9, 44, 12 })));
    auto screen = openSubscriptions();
    showForums(screen);
    EXPECT_EQ(formOf(last()).at(1).second, "12,7,9");
    EXPECT_EQ(forumRows(), (std::vector<std::string> { "12", "9" }));
    EXPECT_EQ(screen->totalForums(), 3);

    // Moving 9 above 12 keeps 7, which has no row, in the page.
    ASSERT_TRUE(pressBarButton("Edit"));
    ASSERT_TRUE(visibleTable()->userMovesRow({ 0, 1 }, { 0, 0 }));
    // The move rewrites the stored order with 9 before 12; 7 keeps its place after them, and -1
    // ends up last.
    EXPECT_EQ(favorites(), "9,12,7,-1");
}

TEST_F(SubscriptionScreenTest, AMoveWithinThePageIsStoredWithTheForumItselfAtTheEnd)
{
    setFavorites("12,-1,7");
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 1, 1)));
    transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply({ 12, 7 })));
    auto screen = openSubscriptions();
    showForums(screen);
    ASSERT_TRUE(pressBarButton("Edit"));
    EXPECT_EQ(forumRows(), (std::vector<std::string> { "12", "7" })) << "one page: no drag blocks";
    transport().clearRequests();
    ASSERT_TRUE(visibleTable()->userMovesRow({ 0, 1 }, { 0, 0 }));
    // In the stored order 7 now comes before 12, and the -1 entry goes to the end.
    EXPECT_EQ(favorites(), "7,12,-1");
    EXPECT_EQ(forumRows(), (std::vector<std::string> { "7", "12" }));
    EXPECT_TRUE(transport().requests().empty()) << "a move within the page loads nothing";
}

TEST_F(SubscriptionScreenTest, DragBlocksAndMovesAcrossPages)
{
    setPerFetch(2);
    // With 2 per page, the -1 entry is not counted toward pages, so the pages are {1,2}, {3,4} and
    // {5}.
    setFavorites("1,2,-1,3,4,5");
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 1, 1)));
    // Answers in turn: pages 1, 2, 3 and 1 again, then page 1 after the
    // first move, page 2, and page 2 after the second move.
    for (const auto& ids : std::vector<std::vector<int>> { { 1, 2 }, { 3, 4 }, { 5 }, { 1, 2 }, { 2, 3 }, { 1, 4 }, { 3, 4 } })
        transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply(ids)));
    auto screen = openSubscriptions();
    showForums(screen);
    ASSERT_TRUE(pressBarButton("Edit"));
    // In edit mode a "v" block follows the last forum of every page but the last, and a "^" block
    // comes before the first forum of every page but the first.
    EXPECT_EQ(forumRows(), (std::vector<std::string> { "1", "2", "v" }));
    screen->pageChanged(*screen->pageTabStrip(), 2);
    runUntilIdle();
    EXPECT_EQ(forumRows(), (std::vector<std::string> { "^", "3", "4", "v" }));
    screen->pageChanged(*screen->pageTabStrip(), 3);
    runUntilIdle();
    EXPECT_EQ(forumRows(), (std::vector<std::string> { "^", "5" }));
    EXPECT_FALSE(visibleTable()->userMovesRow({ 0, 0 }, { 0, 1 })) << "a block does not move";

    // Page 1's last onto the bottom block: first of page 2.
    screen->pageChanged(*screen->pageTabStrip(), 1);
    runUntilIdle();
    ASSERT_TRUE(visibleTable()->userMovesRow({ 0, 0 }, { 0, 2 }));
    // Forum 1 leaves page 1, forum 3 moves up to fill page 1, and forum 1 becomes the first of
    // page 2: 2,3 | 1,4 | 5, with -1 kept last.
    EXPECT_EQ(favorites(), "2,3,1,4,5,-1");
    runUntilIdle();
    EXPECT_EQ(forumRows(), (std::vector<std::string> { "2", "3", "v" }));

    // Page 2's first onto the top block: last of page 1.
    screen->pageChanged(*screen->pageTabStrip(), 2);
    runUntilIdle();
    ASSERT_TRUE(visibleTable()->userMovesRow({ 0, 1 }, { 0, 0 }));
    // Forum 1 drops onto page 1's end, pushing 3 down to page 2: 2,1 | 3,4 | 5.
    EXPECT_EQ(favorites(), "2,1,3,4,5,-1");
    EXPECT_EQ(last().field("forumids"), "3,4") << "the page loads again";
}

TEST_F(SubscriptionScreenTest, ListsCannotBeSwitchedWhileEditing)
{
    setFavorites("3");
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 1, 1)));
    transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply({ 3 })));
    auto screen = openSubscriptions();
    showForums(screen);
    ASSERT_TRUE(pressBarButton("Edit"));
    transport().clearRequests();
    // Once editing has started, a tap on the threads tab is refused. The bar, the page mode and
    // the transport all stay as they were.
    screen->threadsForumsBar()->tapTab(0);
    EXPECT_EQ(screen->threadsForumsBar()->selectedTabIndex(), 1);
    EXPECT_EQ(screen->pageMode(), 1);
    EXPECT_TRUE(transport().requests().empty());
}

TEST_F(SubscriptionScreenTest, AReloadOnTheForumsTabLoadsTheForumsFromTheirFirstPage)
{
    setPerFetch(2);
    setFavorites("1,2,3,4");
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 1, 1)));
    transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply({ 1, 2 })));
    transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply({ 3, 4 })));
    transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply({ 1, 2 })));
    auto screen = openSubscriptions();
    showForums(screen);
    screen->pageChanged(*screen->pageTabStrip(), 2);
    runUntilIdle();
    ASSERT_EQ(forumRows(), (std::vector<std::string> { "3", "4" }));

    transport().clearRequests();
    // A reloadSubs notification while forum page 2 is shown reloads forum page 1, keeps the forums
    // mode and its right button, and sends just one request.
    kit::NotificationCenter::defaultCenter().post("reloadSubs");
    runUntilIdle();
    ASSERT_EQ(transport().requests().size(), 1u);
    EXPECT_EQ(formOf(last()), (Fields { { "cmd", "get_forum_data" }, { "forumids", "1,2" } }));
    EXPECT_EQ(screen->pageMode(), 1);
    EXPECT_EQ(forumRows(), (std::vector<std::string> { "1", "2" }));
    EXPECT_EQ(screen->navigationItem().rightBarButtonItem(), screen->forumSubRightButton());

    // A move now writes page 1, where the rows are.
    ASSERT_TRUE(pressBarButton("Edit"));
    ASSERT_TRUE(visibleTable()->userMovesRow({ 0, 1 }, { 0, 0 }));
    // The move reorders the first page's pair: 1,2 becomes 2,1, and 3,4 are left alone.
    EXPECT_EQ(favorites(), "2,1,3,4");
}

TEST_F(SubscriptionScreenTest, AListThatShrankBelowTheShownPageShowsItsLastPageWithTheStrip)
{
    setPerFetch(2);
    setFavorites("1,2,3,4,5");
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 2, 5)));
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(5, 1, 5)));
    // Two subscriptions ended elsewhere: page 3 is past the end now.
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 0, 3)));
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(3, 1, 3)));
    transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply({ 1, 2 })));
    transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply({ 5 })));
    transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply({ 3 })));
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    screen->pageChanged(*screen->pageTabStrip(), 3);
    runUntilIdle();
    ASSERT_EQ(rowTexts(0).front(), "Thread 5");

    transport().clearRequests();
    ASSERT_TRUE(pullToRefresh());
    runUntilIdle();
    auto asked = transport().requestsFor("get_subscriptions");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].field("page"), "2");
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_EQ(rowTexts(0).front(), "Thread 3");
    // The page strip stays in the table header, since two pages remain.
    EXPECT_EQ(screen->pageTabStrip()->superview(), visibleTable()->tableHeaderView());

    // The favourites: page 3 of five shows, then two go from the forum screen.
    showForums(screen);
    screen->pageChanged(*screen->pageTabStrip(), 3);
    runUntilIdle();
    ASSERT_EQ(forumRows(), (std::vector<std::string> { "5" }));
    // Cutting the favourites to three while forum page 3 is shown makes the next refresh load page
    // 2, the last page, which holds forum 3 alone.
    setFavorites("1,2,3");
    transport().clearRequests();
    ASSERT_TRUE(pullToRefresh());
    runUntilIdle();
    EXPECT_EQ(formOf(last()), (Fields { { "cmd", "get_forum_data" }, { "forumids", "3" } }));
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_EQ(forumRows(), (std::vector<std::string> { "3" }));
    EXPECT_FALSE(screen->overlayView()) << "no empty list";
    EXPECT_EQ(visibleTable()->tableHeaderView()->frame().height, 80);
}

TEST_F(SubscriptionScreenTest, ReloadSubsLoadsATabNeverShownOnlyWhenItIsShown)
{
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 1, 1)));
    // The screen is built but never put on screen, so reloadSubs must not fetch anything until it
    // appears.
    auto screen = SubscriptionViewController::initWithNavigatorURL("lk://subscriptions", kit::Value());
    kit::NotificationCenter::defaultCenter().post("reloadSubs");
    runUntilIdle();
    EXPECT_TRUE(transport().requests().empty());

    // The tab is shown at last.
    navigator().map("lk://shownTab", [screen](const std::string&, const kit::Value&) { return screen; });
    open("lk://shownTab");
    runUntilIdle();
    // Appearing makes the first load. After that, each reloadSubs loads again right away.
    EXPECT_EQ(transport().requestsFor("get_subscriptions").size(), 1u);
    kit::NotificationCenter::defaultCenter().post("reloadSubs");
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("get_subscriptions").size(), 2u);
}

TEST_F(SubscriptionScreenTest, AReplyForAListThatIsNoLongerShownChangesNothing)
{
    setFavorites("5");
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 1, 1)));
    transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply({ 5 })));
    auto screen = openSubscriptions();
    // With replies held, the forums tab and then the threads tab are chosen, so whatever arrives
    // for the forum list comes while the threads are showing again.
    transport().setHolding(true);
    ASSERT_TRUE(screen->threadsForumsBar()->tapTab(1));
    ASSERT_TRUE(screen->threadsForumsBar()->tapTab(0));
    transport().releaseAllHeld();
    runUntilIdle();
    // The screen stays on threads and shows thread 1 even after every held reply has been handled.
    EXPECT_EQ(screen->pageMode(), 0);
    EXPECT_EQ(rowTexts(0).front(), "Thread 1");
}

TEST_F(SubscriptionScreenTest, DeletingAFavouriteDropsItFromTheStore)
{
    setFavorites("3,-1,4");
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 1, 1)));
    transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply({ 3, 4 })));
    transport().replyToCommand("get_forum_data", FakeReply::json(forumsReply({ 4 })));
    auto screen = openSubscriptions();
    showForums(screen);
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 0 }));
    // Forum 3 is removed from the stored string and the rest keeps its order. The list then loads
    // again, with the second forum reply.
    EXPECT_EQ(favorites(), "-1,4");
    runUntilIdle();
    EXPECT_EQ(forumRows(), (std::vector<std::string> { "4" }));
}

TEST_F(SubscriptionScreenTest, TheBadgeAndRefreshOnAppear)
{
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 1, 1)));
    auto screen = openSubscriptions();
    screen->tabBarItem()->setBadgeValue("3");
    // refreshSubs clears the tab badge and marks the screen to reload. The next viewWillAppear
    // clears that mark and sends get_subscriptions.
    kit::NotificationCenter::defaultCenter().post("refreshSubs");
    EXPECT_FALSE(screen->tabBarItem()->badgeValue());
    EXPECT_TRUE(screen->reloadOnAppear());
    transport().clearRequests();
    screen->viewWillAppear(false);
    EXPECT_FALSE(screen->reloadOnAppear());
    EXPECT_EQ(last().command(), "get_subscriptions");
}

// The screen that opened the forum, in the multi-forum edition.
class OpenerStandIn : public kit::ViewController, public cq::ForumOpener {
public:
    // Counts the backPressed calls, so the test can tell whether Home and Exit both reached this
    // opener.
    void backPressed() override { ++backs; }
    int backs = 0;
};

TEST_F(SubscriptionScreenTest, TheMultiForumEditionsMenuRefreshesOrGoesHome)
{
    // With cqIsBranded set to 0 the screen gets an Exit button on the left and the Refresh and
    // Home sheet on the right, both checked below.
    cq::cqIsBranded = 0;
    auto opener = std::make_shared<OpenerStandIn>();
    navigator().map("lk://home", [opener](const std::string&, const kit::Value&) { return opener; }, kit::RouteKind::Shared);
    open("lk://home");
    hub().setExitURL("lk://home");
    transport().replyToCommand("get_subscriptions", FakeReply::json(threadsReply(1, 1, 1)));
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->navigationItem().leftBarButtonItem()->title(), "Exit");

    transport().clearRequests();
    ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
    ASSERT_TRUE(pressSheetButton("Refresh Page"));
    EXPECT_EQ(last().command(), "get_subscriptions");
    runUntilIdle();

    ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
    ASSERT_TRUE(pressSheetButton("Home"));
    // Home in the sheet and the Exit button each call backPressed once on the opener found through
    // the exit URL.
    EXPECT_EQ(opener->backs, 1);
    ASSERT_TRUE(pressBarButton("Exit"));
    EXPECT_EQ(opener->backs, 2);
}

}
