#include "LauncherFixture.h"

#include "PngWriter.h"

#include "community/CategoryTabController.h"
#include "community/CategoryTableItem.h"
#include "community/CategoryTableItemCell.h"
#include "community/CategoryTableViewController.h"
#include "core/ButtonTableItem.h"
#include "core/ForumOpener.h"
#include "kit/image/Image.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/TableViewCell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cq::CategoryTableItem;
using cq::CategoryTableViewController;
using cqtest::FakeReply;

// A "get_forums" or "search_forums" reply: forums `first` to `first + count
// - 1` (forum n is "Forum n" at https://fn.example.com), the total and any
// categories as JSON.
std::string forumsReply(int first, int count, int total, const std::string& cats = "[]")
{
    // Forum objects are joined with commas, so a count of 0 gives "forums":[] and forumsReply(11,
    // 10, 25) gives forums 11 to 20.
    std::string forums;
    for (int n = first; n < first + count; ++n)
        forums += (forums.empty() ? "" : ",") + std::string(R"({"id":)") + std::to_string(n) + R"(,"name":"Forum )"
            + std::to_string(n) + R"(","desc":"About )" + std::to_string(n) + R"(","forum_url":"https://f)"
            + std::to_string(n) + R"(.example.com"})";
    // total_forums is set apart from count, so a reply can claim more forums than it carries, for
    // example 10 of 25, which leaves a Load More row.
    return R"({"success":true,"data":{"cats":)" + cats + R"(,"forums":[)" + forums + R"(],"total_forums":)"
        + std::to_string(total) + "}}";
}

class DirectoryTest : public cqtest::LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        open("lk://home", {}, false);
        runUntilIdle();
        // The launcher's own requests are dropped here, because tests count requests from zero:
        // exactly 1 at open, or none at all for search.
        transport().clearRequests();
    }

    // The fake answers a command's requests with its scripted replies in
    // turn, the last one over and over: a test scripts them all first.
    void script(std::initializer_list<std::string> replies, const char* command = "get_forums")
    {
        // Replies queue in the order given, so each request the list sends takes the next one.
        for (const auto& reply : replies)
            transport().replyToCommand(command, FakeReply::json(reply));
    }

    std::shared_ptr<CategoryTableViewController> openList(const std::string& url, const kit::Value& query = {})
    {
        open(url, query);
        runUntilIdle();
        // Null when the top screen is some other kind of controller.
        return topScreen<CategoryTableViewController>();
    }

    std::shared_ptr<cq::ButtonTableItem> loadMoreRow()
    {
        auto table = visibleTable();
        // With no visible table the row count is 0, and the helper returns null instead of
        // indexing row -1.
        const int rows = table ? table->numberOfRowsInSection(0) : 0;
        // The Load More row is the last row of section 0, and the cast gives null when that row is
        // an ordinary forum or category item.
        return rows ? std::dynamic_pointer_cast<cq::ButtonTableItem>(table->objectAtIndexPath({ 0, rows - 1 })) : nullptr;
    }

    void pressLoadMore()
    {
        auto more = loadMoreRow();
        // An ASSERT in a helper returns from the helper only, so the calling test goes on after a
        // failure here.
        ASSERT_TRUE(more) << describeScreens();
        auto table = visibleTable();
        // The last row is scrolled into view, without animation, before its button is pressed by
        // its caption.
        table->scrollToRowAtIndexPath({ 0, table->numberOfRowsInSection(0) - 1 }, kit::TableViewScrollPosition::None, false);
        ASSERT_TRUE(pressButton("Load More Forums")) << describeScreens();
        runUntilIdle();
    }
};

TEST_F(DirectoryTest, EachListTakesItsModeAndTitlesFromItsPath)
{
    // One row per list path, with what the constructor alone should set for it, and no navigation
    // or request involved.
    struct Case {
        const char* argument;
        const char* queryTitle;
        int mode;
        int categoryID;
        const char* title;
        const char* navigationTitle;
        const char* tabImage;
    } cases[] = {
        { "new", nullptr, CategoryTableViewController::kNewMode, 0, "New Arrivals", "New Arrivals", "tabStar.png" },
        { "popular", nullptr, CategoryTableViewController::kPopularMode, 0, "Popular", "Popular Forums", "tabPopular.png" },
        { "search", nullptr, CategoryTableViewController::kSearchMode, 0, "Search", "Search", "tabSearch.png" },
        { "0", nullptr, CategoryTableViewController::kCategoryMode, 0, "Categories", "Browse Categories", "tabForums.png" },
        { "17", "Gardening", CategoryTableViewController::kCategoryMode, 17, "Gardening", "Gardening", "" },
        // Only a whole number is a category: anything else is the top level.
        { "17;drop", nullptr, CategoryTableViewController::kCategoryMode, 0, "Categories", "Browse Categories", "tabForums.png" },
    };
    for (const auto& c : cases) {
        kit::Value query = kit::Value::object();
        // Only the numbered category case passes a title in the query, and that title becomes both
        // titles of the list.
        if (c.queryTitle)
            query.set("title", c.queryTitle);
        CategoryTableViewController list(c.argument, query);
        EXPECT_EQ(list.catMode(), c.mode) << c.argument;
        EXPECT_EQ(list.categoryID(), c.categoryID) << c.argument;
        EXPECT_EQ(list.title(), c.title) << c.argument;
        EXPECT_EQ(list.navigationItem().title(), c.navigationTitle) << c.argument;
        // A numbered category has no tab image, unlike the four top lists.
        EXPECT_EQ(list.tabBarItem()->image(), c.tabImage) << c.argument;
        // Every list starts on page 1, whatever its mode.
        EXPECT_EQ(list.currentPage(), 1);
    }
}

TEST_F(DirectoryTest, EachListAsksTheCentralServiceWithItsOwnFields)
{
    struct Case {
        const char* url;
        bool debug;
        Fields fields;
    } cases[] = {
        { "lk://categoryTableView/new", false,
            { { "cmd", "get_forums" }, { "type", "new" }, { "id", "0" }, { "page", "1" }, { "perpage", "10" } } },
        { "lk://categoryTableView/popular", true,
            { { "debug", "1" }, { "cmd", "get_forums" }, { "type", "popular" }, { "id", "0" }, { "page", "1" },
                { "perpage", "10" } } },
        { "lk://categoryTableView/23", false,
            { { "cmd", "get_forums" }, { "sort", "popular" }, { "id", "23" }, { "page", "1" }, { "perpage", "10" } } },
    };
    // A reply with no forums serves all three opens, because the last scripted reply is handed out
    // again.
    script({ forumsReply(1, 0, 0) });
    for (const auto& c : cases) {
        // When the global debug flag is 1, a leading debug=1 pair comes before cmd in the posted
        // form.
        cq::cqIsDebug = c.debug ? 1 : 0;
        transport().clearRequests();
        openList(c.url);
        ASSERT_EQ(transport().requests().size(), 1u) << c.url;
        EXPECT_EQ(transport().requests()[0].url, central() + "/colloquo/request.php");
        // A numbered category sends sort=popular, while new and popular send type, and every form
        // asks for page 1 with 10 per page.
        EXPECT_EQ(formOf(transport().requests()[0]), c.fields) << c.url;
    }
}

TEST_F(DirectoryTest, ALoadedListAppendsPagesAndReloadsEveryPageAtOnce)
{
    // The replies are, in order: the first page, the second page, and a 20-forum reply starting at
    // 101 for the refresh.
    script({ forumsReply(1, 10, 25), forumsReply(11, 10, 25), forumsReply(101, 20, 25) });
    auto list = openList("lk://categoryTableView/new");
    ASSERT_TRUE(list);
    // 10 forums plus the Load More row.
    EXPECT_EQ(visibleTable()->numberOfRowsInSection(0), 11);

    pressLoadMore();
    EXPECT_EQ(formOf(*transport().lastRequest()),
        (Fields { { "cmd", "get_forums" }, { "type", "new" }, { "id", "0" }, { "page", "2" }, { "perpage", "10" } }));
    EXPECT_EQ(list->currentPage(), 2);
    auto rows = rowTexts(0);
    // 20 forums plus the Load More row, since 20 of 25 forums are loaded.
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows[0], "Forum 1");
    EXPECT_EQ(rows[19], "Forum 20");

    // A pull brings back both pages in one request and replaces the rows.
    ASSERT_TRUE(pullToRefresh());
    runUntilIdle();
    EXPECT_EQ(formOf(*transport().lastRequest()),
        (Fields { { "cmd", "get_forums" }, { "type", "new" }, { "id", "0" }, { "page", "1" }, { "perpage", "20" } }));
    rows = rowTexts(0);
    ASSERT_EQ(rows.size(), 21u);
    // The first row now comes from the third reply, so the rows were replaced, not appended.
    EXPECT_EQ(rows[0], "Forum 101");
}

TEST_F(DirectoryTest, ALateLoadMoreReplyNeverJoinsTheRowsOfANewSortOrder)
{
    // Three replies in order: the first page, the late second page (Forum 11 to 20), and the new
    // order's first page (Forum 201 to 210).
    script({ forumsReply(1, 10, 30), forumsReply(11, 10, 30), forumsReply(201, 10, 30) });
    auto list = openList("lk://categoryTableView/5");
    ASSERT_TRUE(list && list->sortControl());

    // Replies are held back until releaseAllHeld, so the Load More reply arrives after the sort
    // change.
    transport().setHolding(true);
    pressLoadMore();
    // The user picks another order while the next page is on its way.
    ASSERT_TRUE(list->sortControl()->tapSegment(2));
    EXPECT_EQ(list->sortMode(), "name");
    // A new order resets paging to page 1 before any reply has come in.
    EXPECT_EQ(list->currentPage(), 1);
    EXPECT_EQ(formOf(*transport().lastRequest()),
        (Fields { { "cmd", "get_forums" }, { "sort", "name" }, { "id", "5" }, { "page", "1" }, { "perpage", "10" } }));
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();

    auto rows = rowTexts(0);
    // The held page-2 reply is dropped, so it adds no rows to the new order's rows.
    ASSERT_EQ(rows.size(), 11u) << "only the new order's page and the Load More row";
    EXPECT_EQ(rows[0], "Forum 201");
    EXPECT_EQ(rows[9], "Forum 210");
}

TEST_F(DirectoryTest, TheSortBarComesOnceAndOnlyOverACategorysForums)
{
    const std::string cats = R"([{"id":3,"name":"Games","desc":""}])";
    // The first reply gives the top level one sub-category and no forums, and the second,
    // repeated, serves the new list, category 3, and the resort.
    script({ forumsReply(1, 0, 0, cats), forumsReply(1, 3, 3) });
    auto top = openList("lk://categoryTableView/0");
    ASSERT_TRUE(top);
    EXPECT_FALSE(top->sortBar()) << "sub-categories and no forums";
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Games" }));

    auto newest = openList("lk://categoryTableView/new");
    ASSERT_TRUE(newest);
    EXPECT_FALSE(newest->sortBar()) << "not a category";

    auto games = openList("lk://categoryTableView/3");
    ASSERT_TRUE(games && games->sortBar());
    auto bar = games->sortBar();
    // The sort bar is shown as the table's header view.
    EXPECT_EQ(visibleTable()->tableHeaderView(), bar);
    EXPECT_EQ(games->sortControl()->numberOfSegments(), 3);
    EXPECT_EQ(games->sortControl()->titleForSegment(1), "Date");
    // Segment 0 is selected at first, matching the sort=popular that a category list first sends.
    EXPECT_EQ(games->sortControl()->selectedSegmentIndex(), 0);

    ASSERT_TRUE(games->sortControl()->tapSegment(1));
    runUntilIdle();
    EXPECT_EQ(transport().lastRequest()->field("sort"), "date");
    // The bar is the same object after the resort reloads the list.
    EXPECT_EQ(games->sortBar(), bar) << "the same bar, not a second one";
}

TEST_F(DirectoryTest, TheLoadMoreCaptionCountsPagesAndForums)
{
    struct Case {
        const char* url;
        int received;
        int total;
        const char* caption;
    } cases[] = {
        { "lk://categoryTableView/4", 10, 47, "You are on page 1 of 5.\nThere are 47 forums in this category." },
        { "lk://categoryTableView/new", 0, 1, "You are on page 1 of 1.\nThere is 1 forum in this group." },
        { "lk://categoryTableView/popular", 10, 11, "You are on page 1 of 2.\nThere are 11 forums in this group." },
        { "lk://categoryTableView/8", 10, 10, nullptr },
    };
    // All four replies are queued before any list opens, because each openList takes the next
    // reply in turn.
    for (const auto& c : cases)
        script({ forumsReply(1, c.received, c.total) });
    for (const auto& c : cases) {
        openList(c.url);
        auto more = loadMoreRow();

        if (!c.caption) {
            EXPECT_FALSE(more) << "every forum is there: " << c.url;
            continue;
        }
        ASSERT_TRUE(more) << c.url;
        EXPECT_EQ(more->cButtonText(), "Load More Forums");
        EXPECT_EQ(more->caption(), c.caption);
    }
}

TEST_F(DirectoryTest, SearchSendsOnceForEachEndOfEditingWithText)
{
    // These replies are scripted for search_forums, so no get_forums reply is involved.
    script({ forumsReply(1, 2, 12) }, "search_forums");
    open("lk://categoryTableView/search");
    runUntilIdle();
    auto list = topScreen<CategoryTableViewController>();
    ASSERT_TRUE(list && list->searchBar());
    auto bar = list->searchBar();
    EXPECT_TRUE(transport().requests().empty()) << "nothing before the first search";

    // An empty field sends nothing, and neither does a pull before the first search.
    ASSERT_TRUE(pullToRefresh());
    runUntilIdle();
    EXPECT_TRUE(transport().requests().empty());
    ASSERT_TRUE(bar->tap());
    EXPECT_TRUE(bar->showsCancelButton());
    // Pressing search with an empty field ends the editing and hides the cancel button, but sends
    // nothing.
    ASSERT_TRUE(bar->pressSearch());
    EXPECT_TRUE(transport().requests().empty());
    EXPECT_FALSE(bar->showsCancelButton());

    ASSERT_TRUE(bar->setTextByUser("garden"));
    ASSERT_TRUE(bar->pressSearch());
    runUntilIdle();
    ASSERT_EQ(transport().requestsFor("search_forums").size(), 1u);
    EXPECT_EQ(formOf(*transport().lastRequest()),
        (Fields { { "cmd", "search_forums" }, { "search", "garden" }, { "page", "1" }, { "perpage", "10" } }));
    EXPECT_FALSE(bar->isEditing());
    EXPECT_EQ(rowTexts(0).size(), 3u);
    // 12 matches at 10 per page make 2 pages, and search has its own wording.
    EXPECT_EQ(loadMoreRow()->caption(), "You are on page 1 of 2.\nThere are 12 forums matching this search.");

    // The cancel button ends the editing too, and that searches once.
    ASSERT_TRUE(bar->setTextByUser("roses"));
    // Cancel ends the editing and searches for the text typed, so a second search_forums request
    // goes out.
    ASSERT_TRUE(bar->pressCancel());
    runUntilIdle();
    ASSERT_EQ(transport().requestsFor("search_forums").size(), 2u);
    EXPECT_EQ(transport().lastRequest()->field("search"), "roses");
}

TEST_F(DirectoryTest, RowsCarryIntegerRoutesAndTheirListAsParent)
{
    // Ids "7" and 8 are whole numbers and become rows, while "7/../../x" is dropped.
    const std::string cats = R"([{"id":"7","name":"Travel","desc":"Go places","iconurl":"https://c.example/t.png"},
        {"id":"7/../../x","name":"Broken","desc":""},{"id":8,"name":"No icon","desc":""}])";
    // Forum id "12" becomes a row, while "12x" and 0 are dropped, so three rows remain.
    const std::string reply = R"({"success":true,"data":{"cats":)" + cats + R"(,"forums":[
        {"id":"12","name":"Twelve","desc":"","forum_url":"https://t.example.com"},
        {"id":"12x","name":"Junk","desc":"","forum_url":"https://j.example.com"},
        {"id":0,"name":"Zero","desc":"","forum_url":"https://z.example.com"}],"total_forums":3}})";
    // The second reply serves the Travel list opened by tapping its row further down.
    script({ reply, forumsReply(1, 1, 1) });
    openList("lk://categoryTableView/0");
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Travel", "No icon", "Twelve" }));

    auto travel = std::dynamic_pointer_cast<CategoryTableItem>(visibleTable()->objectAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(travel);
    EXPECT_EQ(travel->URL(), "lk://categoryTableView/7");
    EXPECT_FALSE(travel->isForum());
    EXPECT_EQ(travel->catIconURL(), "https://c.example/t.png");
    auto noIcon = std::dynamic_pointer_cast<CategoryTableItem>(visibleTable()->objectAtIndexPath({ 0, 1 }));
    auto cell = std::dynamic_pointer_cast<cq::CategoryTableItemCell>(visibleTable()->cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_TRUE(noIcon && cell);
    // A category with no iconurl shows the bundled folder icon.
    EXPECT_EQ(cell->iconView()->urlPath(), "bundle://folder.png");

    auto twelve = std::dynamic_pointer_cast<CategoryTableItem>(visibleTable()->objectAtIndexPath({ 0, 2 }));
    ASSERT_TRUE(twelve);
    EXPECT_EQ(twelve->URL(), "lk://forumTabBar/12");
    // A forum's icon comes from the central service by forum id.
    EXPECT_EQ(twelve->catIconURL(), central() + "/icon.php?id=12");
    // Each forum row carries its list's URL as parentURL and the reply's forum_url as forumURL.
    EXPECT_EQ(twelve->query()["parentURL"].string(), "lk://categoryTableView/0");
    EXPECT_EQ(twelve->query()["forumURL"].string(), "https://t.example.com");

    // A category row opens its own list with its name as title.
    ASSERT_TRUE(tapRowTitled("Travel"));
    runUntilIdle();
    auto travelList = topScreen<CategoryTableViewController>();
    ASSERT_TRUE(travelList);
    EXPECT_EQ(travelList->title(), "Travel");
    EXPECT_EQ(travelList->categoryID(), 7);
    auto forum = std::dynamic_pointer_cast<CategoryTableItem>(visibleTable()->objectAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(forum);
    // A forum in the sub-list points back to that sub-list, not to the top level.
    EXPECT_EQ(forum->query()["parentURL"].string(), "lk://categoryTableView/7");
}

TEST_F(DirectoryTest, RowsAreTallerWithADescriptionAndCentreANameWithout)
{
    const std::string reply = R"({"success":true,"data":{"forums":[
        {"id":1,"name":"Described","desc":"Some words","forum_url":"https://a.example.com"},
        {"id":2,"name":"Bare","desc":"","forum_url":"https://b.example.com"}],"total_forums":2}})";
    script({ reply });
    openList("lk://categoryTableView/new");
    auto table = visibleTable();
    ASSERT_TRUE(table);
    // 94 points for a row with a description, 75 for a row without one.
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 0 }).height, 94);
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 1 }).height, 75);
    auto bare = std::dynamic_pointer_cast<cq::CategoryTableItemCell>(table->cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_TRUE(bare);
    const auto content = bare->contentView()->bounds();
    // A bare name fills the full content height from x 85, leaving 5 points at the right edge (85
    // + width - 90).
    EXPECT_EQ(bare->nameLabel()->frame(), (kit::Rect { 85, 0, content.width - 90, content.height }));
    EXPECT_EQ(bare->iconView()->frame(), (kit::Rect { 10, 5, 64, 64 }));
    auto described = std::dynamic_pointer_cast<cq::CategoryTableItemCell>(table->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(described);
    // The icon sits 10 points lower in a described row (y 15 instead of 5).
    EXPECT_EQ(described->iconView()->frame(), (kit::Rect { 10, 15, 64, 64 }));
    // The description label starts right where the name label ends.
    EXPECT_EQ(described->descriptionLabel()->frame().y, described->nameLabel()->frame().y + described->nameLabel()->frame().height);
}

TEST_F(DirectoryTest, TappingAForumStoresItWithTodaysFavouritesAndOpensItsShell)
{
    // Known forum with favourites and an icon; the row was made before the
    // user changed the favourites.
    const kit::Bytes oldIcon { 1, 2, 3 };
    // Forum 12 is stored with favourites "-1" and three icon bytes before the list opens.
    ASSERT_TRUE(hub().cacheForumInfo(12, "Old name", "https://t.example.com", "-1", oldIcon));
    script({ R"({"success":true,"data":{"forums":[
        {"id":12,"name":"Twelve","desc":"","forum_url":"https://t.example.com/new"},
        {"id":13,"name":"Thirteen","desc":"","forum_url":"https://13.example.com"}],"total_forums":2}})" });
    openList("lk://categoryTableView/popular");
    // The favourites change to "-1,44" after the rows exist, so the tap must read the store again.
    ASSERT_TRUE(hub().cacheForumInfo(12, "Old name", "https://t.example.com", "-1,44", oldIcon));

    ASSERT_TRUE(tapRowTitled("Twelve"));
    runUntilIdle();
    auto shell = opened();
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->argument, "12");
    EXPECT_EQ(navigator().URLForViewController(*shell), "lk://forumTabBar/12");
    // The hub's exit URL is the list the forum was opened from.
    EXPECT_EQ(hub().exitURL(), "lk://categoryTableView/popular");
    auto stored = hub().getForumInfoForForumID(12);
    EXPECT_EQ(stored["name"].string(), "Twelve");
    // The name and URL come from the tapped row, which replaces the stored ones.
    EXPECT_EQ(stored["forumURL"].string(), "https://t.example.com/new");
    EXPECT_EQ(stored["favs"].string(), "-1,44") << "read when tapped, not when the row was made";
    EXPECT_EQ(stored["iconData"].data(), oldIcon) << "no picture was loaded: the stored icon stays";

    // A forum the store does not know gets an empty favourite list.
    ASSERT_TRUE(pressBack());
    ASSERT_TRUE(tapRowTitled("Thirteen"));
    runUntilIdle();
    auto fresh = hub().getForumInfoForForumID(13);
    EXPECT_EQ(fresh["favs"].string(), "");
    EXPECT_FALSE(fresh.has("iconData"));
}

TEST_F(DirectoryTest, TheIconTheRowShowsIsStoredAsPNG)
{
    script({ forumsReply(12, 1, 1) });
    openList("lk://categoryTableView/new");
    auto cell = std::dynamic_pointer_cast<cq::CategoryTableItemCell>(visibleTable()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(cell);
    // The picture has loaded.
    const std::string png = sample::PngWriter::encode(3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 200));
    auto picture = kit::Image::decode(kit::Bytes(png.begin(), png.end()));
    ASSERT_TRUE(picture);
    // Setting the image directly stands for the icon having finished loading.
    cell->iconView()->setImage(picture);

    // There is no runUntilIdle after the tap, so the store is read just as the tap left it.
    ASSERT_TRUE(tapRowTitled("Forum 12"));
    auto stored = hub().getForumInfoForForumID(12);
    ASSERT_TRUE(stored["iconData"].isData());
    auto icon = kit::Image::decode(stored["iconData"].data());
    ASSERT_TRUE(icon);
    // The stored bytes decode back to the picture's 3 × 2 size.
    EXPECT_EQ(icon->width(), 3);
    EXPECT_EQ(icon->height(), 2);
}

TEST_F(DirectoryTest, AForumThatMovedToAnotherHostDoesNotGetTheStoredPassword)
{
    ASSERT_TRUE(hub().cacheForumInfo(12, "Twelve", "https://t.example.com", "-1", std::nullopt));
    // Credentials are saved for forum 12 while its URL is on the t.example.com host.
    ASSERT_TRUE(hub().saveCredentials(12, "ann", "secret"));
    script({ R"({"success":true,"data":{"forums":[
        {"id":12,"name":"Twelve","desc":"","forum_url":"https://elsewhere.example.net"}],"total_forums":1}})" });
    openList("lk://categoryTableView/new");
    ASSERT_TRUE(tapRowTitled("Twelve"));
    runUntilIdle();
    EXPECT_EQ(hub().getForumInfoForForumID(12)["forumURL"].string(), "https://elsewhere.example.net");
    // The reply moves forum 12 to another host, so after the tap the saved credentials are gone.
    EXPECT_FALSE(hub().credentialsForForum(12));
}

TEST_F(DirectoryTest, LeavingTheForumSignsOutAndReturnsToTheList)
{
    script({ forumsReply(12, 1, 1) });
    auto list = openList("lk://categoryTableView/new");
    ASSERT_TRUE(tapRowTitled("Forum 12"));
    runUntilIdle();
    ASSERT_TRUE(opened());
    hub().setCurrentForumID(12);
    // These two calls set up a signed-in forum, as the forum's own screens would after a login.
    hub().setLoggedIn(true);

    // The forum's Exit button.
    EXPECT_TRUE(cq::ForumOpener::backForumOpener());
    runUntilIdle();
    EXPECT_EQ(visibleScreen(), list);
    // Leaving clears the current forum and signs out before the list is shown again.
    EXPECT_FALSE(hub().currentForumID());
    EXPECT_FALSE(hub().loggedIn());
}

TEST_F(DirectoryTest, TheBrowserHidesTheLaunchersBarAndItsListsLeaveBackToTheLauncher)
{
    // One empty reply serves each tab list that asks for forums.
    script({ forumsReply(1, 0, 0) });
    open("lk://categoryBrowser");
    runUntilIdle();
    auto browser = std::dynamic_pointer_cast<cq::CategoryTabController>(navigator().objectForURL("lk://categoryBrowser"));
    ASSERT_TRUE(browser);
    ASSERT_EQ(browser->viewControllers().size(), 4u);
    std::vector<std::string> titles;
    for (const auto& tab : browser->viewControllers())
        titles.push_back(tab->tabBarItem()->title());
    // The tabs appear in this order, and each title comes from that list's own tab bar item.
    EXPECT_EQ(titles, (std::vector<std::string> { "Categories", "New Arrivals", "Search", "Popular" }));
    auto outer = browser->navigationController();
    ASSERT_TRUE(outer);
    // While the browser is shown, the launcher's navigation bar is hidden.
    EXPECT_TRUE(outer->isNavigationBarHidden());

    auto categories = topScreen<CategoryTableViewController>();
    ASSERT_TRUE(categories);
    ASSERT_TRUE(pressBarButton("Back"));
    runUntilIdle();
    EXPECT_EQ(navigator().URLForViewController(*visibleScreen()), "lk://home");
    // Going back to the launcher shows its navigation bar again.
    EXPECT_FALSE(outer->isNavigationBarHidden());
}

TEST_F(DirectoryTest, FailuresKeepTheRowsAndShowTheirAlert)
{
    // The first reply fills the list, and the failure reply answers the pull that follows.
    script({ forumsReply(1, 2, 2), R"({"success":false,"message":"Try later."})" });
    openList("lk://categoryTableView/new");
    ASSERT_TRUE(pullToRefresh());
    runUntilIdle();
    // The alert's title and message come from the reply's message.
    EXPECT_EQ(alertText(), "Error: Try later.");
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Forum 1", "Forum 2" }));
    // After a failure the list no longer shows as loading, and the earlier rows stay.
    EXPECT_FALSE(topScreen<CategoryTableViewController>()->isLoading());
}

}
