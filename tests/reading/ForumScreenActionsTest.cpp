/*
 * Behaviour tests for the forum list screen's actions: the action menu, the Current tabs, search,
 * marking read, favourites, new threads, logging out, registration and the jump button. SetUp
 * scripts a three-thread get_forum reply. Each test then opens a list through the navigator,
 * drives it by bar buttons, sheets, alerts and tab taps, and checks what the fake transport
 * recorded and what the screen shows. Holding the transport lets a test stack several presses
 * before any reply lands, which is how ordering and cancellation between requests are tested.
 * Notifications are counted through posted and observers, which tests clear between cases.
 */
#include "reading/ForumListFixture.h"

#include "core/ForumTabBarController.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/WallClock.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/Application.h"
#include "kit/ui/MessageField.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabStrip.h"
#include "composer/CQMessageController.h"
#include "reading/ForumActionMenu.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using cq::ForumActionMenu;
using cq::ForumTableViewController;
using namespace cqtest;

class ForumScreenActionsTest : public ForumListFixture {
protected:
    void SetUp() override
    {
        ForumListFixture::SetUp();
        // Any list opened without its own script shows three threads of three, so it has no Load
        // More button.
        answer("get_forum", { forumReply(threads(1, 3), 3) });
    }

    // Sets only the hub's sign-in state and name; no login request goes out, so no login reply
    // needs scripting.
    void signIn(const std::string& name = "demo")
    {
        hub().setLoggedIn(true);
        hub().setLoggedInUsername(name);
    }

    // Writes the user default and then has the hub read preferences again, so the new value is in
    // effect for the next screen opened.
    void setPreference(const char* key, const kit::Value& value)
    {
        defaults().setObject(key, value);
        hub().readPreferences();
    }

    // The header strip's tab titles, in order; the vector is empty when the screen has no strip.
    static std::vector<std::string> tabTitles(const ForumTableViewController& screen)
    {
        std::vector<std::string> out;
        if (const auto& strip = screen.headerBar()) {
            for (const auto& item : strip->items()) {
                out.push_back(item->title());
            }
        }
        return out;
    }

    // The titles include Cancel, as the expected lists show.
    std::vector<std::string> sheetTitles()
    {
        std::vector<std::string> out;
        if (auto sheet = window().topActionSheet()) {
            for (int i = 0; i < sheet->numberOfButtons(); ++i) {
                out.push_back(sheet->buttonTitleAtIndex(i));
            }
        }
        return out;
    }

    // Back to the base screen, whatever button the list shows.
    void leaveList()
    {
        // Pops without animation, so the next case starts from the base screen at once.
        if (auto nav = visibleScreen()->navigationController()) {
            nav->popToRootViewController(false);
        }
    }

    // What Escape does to the alert on top: presses its cancel button, and
    // with none leaves it up to be answered by one of its buttons.
    void escapeAlert()
    {
        // Tests that call this have already opened an alert; ASSERT_TRUE returns from this helper
        // only, so callers go on after a failure.
        auto alert = window().topAlert();
        ASSERT_TRUE(alert);
        if (alert->cancelButtonIndex() >= 0) {
            alert->pressButton(alert->cancelButtonIndex());
        } else {
            ASSERT_TRUE(pressAlertButton("No"));
        }
        runUntilIdle();
    }

    // Opens the action menu and chooses an entry.
    bool choose(const std::string& entry)
    {
        // Short-circuits, so a missing bar button never leads to a sheet press, and a missing
        // entry makes the caller's assertion fail.
        return pressBarButton(BarSide::Right) && pressSheetButton(entry);
    }

    // Returns bare data, which callers wrap in success. The search id is written only when given,
    // which models replies from platforms that hand out no search ids.
    kit::Value searchReply(int first, int count, int total, std::optional<int> searchID = std::nullopt)
    {
        kit::Value data = kit::Value::object();
        data.set("threads", threads(first, count));
        data.set("total_threads", total);
        if (searchID) {
            data.set("searchid", *searchID);
        }
        return data;
    }
};

// Checks ForumActionMenu::entries directly, with no screen. Each case gives the screen kind and
// four flags and expects exact titles in order. Each title must also map to its action, so "Mark
// As Read" and "Mark All Read" both mean MarkRead, and both favourite titles mean Favorite.
TEST_F(ForumScreenActionsTest, MenuEntriesFollowTheScreenEditionSignInRightsAndFavourite)
{
    using Screen = ForumActionMenu::Screen;
    struct Case {
        Screen screen;
        bool branded, signedIn, canPost, favorite;
        std::vector<std::string> titles;
    };
    // Logout appears only when signed in, and New Thread only on a Forum screen that can post.
    // Branded rows never offer Add To Favorites, yet a branded forum already a favourite still
    // offers Remove.
    const std::vector<Case> cases {
        { Screen::Current, false, false, false, false, { "Refresh Page", "Mark All Read", "Add To Favorites" } },
        { Screen::Current, false, true, true, true, { "Refresh Page", "Mark All Read", "Remove From Favorites", "Logout" } },
        { Screen::Current, true, true, false, false, { "Refresh Page", "Mark All Read", "Logout" } },
        // The index is no forum to post to; the branded edition keeps no favourite of it.
        { Screen::Index, true, true, true, false, { "Refresh Page", "Mark As Read", "Logout" } },
        { Screen::Index, false, false, false, false, { "Refresh Page", "Add To Favorites" } },
        { Screen::Forum, true, true, true, true, { "Refresh Page", "New Thread", "Mark As Read", "Remove From Favorites", "Logout" } },
        { Screen::Forum, false, false, false, false, { "Refresh Page", "Add To Favorites" } },
    };
    const std::map<std::string, ForumActionMenu::Action> actions {
        { "Refresh Page", ForumActionMenu::Action::Refresh }, { "New Thread", ForumActionMenu::Action::NewThread },
        { "Mark As Read", ForumActionMenu::Action::MarkRead }, { "Mark All Read", ForumActionMenu::Action::MarkRead },
        { "Add To Favorites", ForumActionMenu::Action::Favorite }, { "Remove From Favorites", ForumActionMenu::Action::Favorite },
        { "Logout", ForumActionMenu::Action::Logout },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "screen " << static_cast<int>(c.screen) << " branded " << c.branded << " signed in "
                                          << c.signedIn << " can post " << c.canPost << " favourite " << c.favorite);
        std::vector<std::string> titles;
        for (const auto& entry : ForumActionMenu::entries({ c.screen, c.branded, c.signedIn, c.canPost, c.favorite })) {
            titles.push_back(entry.title);
            // actions.at throws on an unknown title, which makes an unexpected entry fail the
            // test.
            EXPECT_EQ(entry.action, actions.at(entry.title));
        }
        EXPECT_EQ(titles, c.titles);
    }
}

TEST_F(ForumScreenActionsTest, TheMenuHoldsTheBarButtonsUntilItClosesAndRefreshes)
{
    signIn();
    auto screen = openList("lk://forumTableView/5");
    ASSERT_TRUE(pressBarButton(BarSide::Right));
    // Forum 5 is signed in, is not a favourite and gives no posting right, so New Thread is
    // absent.
    EXPECT_EQ(sheetTitles(), (std::vector<std::string> { "Refresh Page", "Mark As Read", "Add To Favorites", "Logout", "Cancel" }));
    // While the sheet is up, the right bar button is disabled and back is hidden, so no second
    // menu or pop can start.
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_TRUE(screen->navigationItem().hidesBackButton());
    // A reply meanwhile brings no usable buttons.
    ASSERT_TRUE(pullToRefresh());
    runUntilIdle();
    // The refresh reply lands while the sheet is open and must not re-enable the button.
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem()->isEnabled());

    ASSERT_TRUE(pressSheetButton("Cancel"));
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_FALSE(screen->navigationItem().hidesBackButton());

    // Closed without a press: the same.
    ASSERT_TRUE(pressBarButton(BarSide::Right));
    // Dismissing with no button pressed must restore the bar just as Cancel did.
    window().topActionSheet()->dismiss();
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_FALSE(screen->navigationItem().hidesBackButton());

    // Requests are cleared so that the count covers only the refresh asked for by the menu entry.
    transport().clearRequests();
    ASSERT_TRUE(choose("Refresh Page"));
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("get_forum").size(), 1u);

    // Search results refresh from their bar button, without a menu.
    answer("search", { success(searchReply(1, 1, 1)) });
    // Search results have no menu; their right button reads "Refresh".
    openList("lk://forumTableView/searchresults?query=x");
    EXPECT_EQ(visibleScreen()->navigationItem().rightBarButtonItem()->displayTitle(), "Refresh");
}

TEST_F(ForumScreenActionsTest, CurrentTabsFollowPlatformSignInNameDaysAndOption)
{
    struct Case {
        const char* platform;
        std::optional<std::string> user; // signed in under this name
        int days;
        bool latestTopics;
        std::vector<std::string> tabs; // none: no strip
    };
    // A guest gets no strip. A blank name still counts as signed in but loses Participated.
    // phpbb30 has no Last Visit tab, so its blank-name row is left with one tab and no strip,
    // while xen10 keeps two. One day reads "Last Day".
    const std::vector<Case> cases {
        { "vb40", std::nullopt, 3, false, {} },
        { "phpbb30", "demo", 3, false, { "Last 3 Days", "Participated" } },
        { "phpbb30", "", 3, false, {} },
        { "xen10", "demo", 1, false, { "Last Day", "Last Visit", "Participated" } },
        { "xen10", "", 7, false, { "Last 7 Days", "Last Visit" } },
        { "vb40", "demo", 3, true, { "Last 3 Days", "New Topics", "Participated" } },
    };
    // Both commands are scripted once before the loop, since the last reply keeps answering in
    // every case.
    answer("search", { success(searchReply(1, 2, 2)) });
    answer("search_getnew", { success(searchReply(1, 2, 2)) });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.user.value_or("(guest)") + " " + std::to_string(c.days));
        hub().setForumPlatform(c.platform);
        hub().setLoggedIn(c.user.has_value());
        hub().setLoggedInUsername(c.user.value_or(""));
        // The latest-topics option adds a New Topics tab between the days tab and Participated.
        hub().setOptions(c.latestTopics ? kit::Value::object().set("CQ_QUILLMERE_LATEST_TOPICS", true) : kit::Value::object());
        setPreference("CQ_CURRENT_DAYS_BACK", c.days);
        auto screen = openList("lk://forumTableView/newthreads");
        EXPECT_EQ(tabTitles(*screen), c.tabs);
        if (screen->headerBar()) {
            EXPECT_EQ(screen->headerBar()->tag(), ForumTableViewController::kCurrentStripTag);
            EXPECT_EQ(screen->tableView()->tableHeaderView(), screen->headerBar());
            // The last tab asks for what its title says, on every platform.
            ASSERT_TRUE(screen->headerBar()->tapTab(static_cast<int>(c.tabs.size()) - 1));
            const auto& request = *transport().lastRequest();
            if (c.tabs.back() == "Participated") {
                EXPECT_EQ(field(request, "searchuser"), "demo");
                // Participated searches by the signed-in name; only phpbb30 sorts by post time.
                EXPECT_EQ(field(request, "sortby"), std::string(c.platform) == "phpbb30" ? "posttime" : "lastpost");
            } else {
                EXPECT_EQ(field(request, "do"), "getnew");
            }
        } else {
            EXPECT_FALSE(screen->tableView()->tableHeaderView());
            // Without a strip, the list itself asks for the chosen number of days.
            EXPECT_EQ(field(*transport().lastRequest(), "days"), std::to_string(c.days));
        }
        // Returns to the base screen before the next case changes platform and sign-in.
        pressBack();
    }
}

// On xen10 signed in, tab 0 is the days list, tab 1 Last Visit and tab 2 Participated; each tab
// keeps its own list and paging.
TEST_F(ForumScreenActionsTest, EachCurrentTabKeepsItsListAndLoadMoreWhileAnotherShows)
{
    hub().setForumPlatform("xen10");
    signIn();
    // Tab 0's first reply sends 10 of 25 under search id 77; tab 1's reply sends 3 of 3 under id
    // 88.
    answer("search_getnew", { success(searchReply(1, 10, 25, 77)), success(searchReply(50, 3, 3, 88)) });
    answer("search_searchid", { success(searchReply(11, 10, 25)) });
    auto screen = openList("lk://forumTableView/newthreads");
    ASSERT_TRUE(pressLoadMore());
    runUntilIdle();
    ASSERT_EQ(viewingRow()->caption(), "Viewing 20 of 25 threads.");

    transport().clearRequests();
    ASSERT_TRUE(screen->headerBar()->tapTab(1));
    runUntilIdle();
    // Showing tab 1 the first time costs exactly one getnew request.
    ASSERT_EQ(transport().requests().size(), 1u);
    EXPECT_EQ(field(transport().requests()[0], "do"), "getnew");
    EXPECT_EQ(viewingRow()->caption(), "Viewing 3 of 3 threads.");

    // Back to the first tab: its two pages at once, and its own search id.
    transport().clearRequests();
    ASSERT_TRUE(screen->headerBar()->tapTab(0));
    runUntilIdle();
    // Tab 0 already has its 20 threads, so showing it again sends nothing.
    EXPECT_TRUE(transport().requests().empty());
    EXPECT_EQ(viewingRow()->caption(), "Viewing 20 of 25 threads.");
    EXPECT_EQ(viewingRow()->cButtonText(), "Load More Threads");
    ASSERT_TRUE(pressLoadMore());
    EXPECT_EQ(field(*transport().lastRequest(), "searchid"), "77");
    // Page 3, because 20 threads are loaded at 10 per page; the id is tab 0's 77, not tab 1's 88.
    EXPECT_EQ(field(*transport().lastRequest(), "page"), "3");

    // A tab left before its list arrived asks again when shown again.
    transport().setHolding(true);
    ASSERT_TRUE(screen->headerBar()->tapTab(2));
    ASSERT_TRUE(screen->headerBar()->tapTab(0));
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    transport().clearRequests();
    ASSERT_TRUE(screen->headerBar()->tapTab(2));
    runUntilIdle();
    // Shown again, tab 2 asks for its list anew instead of keeping the dropped request.
    EXPECT_EQ(transport().requestsFor("search").size(), 1u);
}

TEST_F(ForumScreenActionsTest, AListLeftWhileItLoadsTakesTheLoadingViewWithIt)
{
    hub().setForumPlatform("xen10");
    signIn();
    answer("search_getnew", { success(searchReply(1, 2, 2, 77)) });
    answer("search", { success(searchReply(5, 2, 2)) });
    struct Case {
        const char* name;
        std::function<void(ForumTableViewController&)> leave;
    };
    // Each case leaves tab 2 while its search is held: once by going back to tab 0, which already
    // has its list, and once by a posted notification that rebuilds the tabs.
    const std::vector<Case> cases {
        { "back to a tab that has its list", [](ForumTableViewController& screen) { ASSERT_TRUE(screen.headerBar()->tapTab(0)); } },
        { "the tabs rebuilt", [](ForumTableViewController&) { kit::NotificationCenter::defaultCenter().post("refreshCurrentMenuTabs"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = openList("lk://forumTableView/newthreads");
        transport().setHolding(true);
        ASSERT_TRUE(screen->headerBar()->tapTab(2));
        // The held search shows the loading view.
        ASSERT_TRUE(screen->loadingView());
        c.leave(*screen);
        // Leaving cancels the held search, and the loading view goes with it.
        EXPECT_EQ(transport().pendingCount(), 0u);
        EXPECT_FALSE(screen->loadingView()) << "nothing is loading any more";
        transport().setHolding(false);
        // Holding is off again and the list is left, so the next case starts from the base screen.
        leaveList();
        runUntilIdle();
    }
}

// Each of Logout and Mark All Read is confirmed while its request is held. A list request is then
// started by Load More, by another tab or by Refresh Page, and the held command must still
// complete.
TEST_F(ForumScreenActionsTest, ListRequestsNeverCancelASignOutOrAMarkReadThatRuns)
{
    hub().setForumPlatform("xen10");
    answer("search_getnew", { success(searchReply(1, 10, 25, 77)) });
    answer("search_searchid", { success(searchReply(11, 10, 25)) });
    answer("search", { success(searchReply(5, 2, 2)) });
    answer("logout", { success(kit::Value::object()) });
    answer("mark_read", { success(kit::Value::object()) });
    struct Command {
        const char* entry;
        const char* afterwards; // what its reply posts
    };
    struct Action {
        const char* name;
        std::function<bool(ForumTableViewController&)> press;
    };
    // afterwards is the notification each command's reply posts; it shows the reply arrived.
    const std::vector<Command> commands { { "Logout", "refreshCurrentMenuTabs" }, { "Mark All Read", "refreshForumList" } };
    const std::vector<Action> actions {
        { "Load More", [this](ForumTableViewController&) { return pressLoadMore(); } },
        { "another tab", [](ForumTableViewController& screen) { return screen.headerBar()->tapTab(1); } },
        { "Refresh Page", [this](ForumTableViewController&) { return choose("Refresh Page"); } },
    };
    for (const auto& command : commands) {
        for (const auto& action : actions) {
            SCOPED_TRACE(std::string(command.entry) + " then " + action.name);
            signIn();
            // Only this case's notification is watched, and posted starts empty.
            posted.clear();
            watch({ command.afterwards });
            auto screen = openList("lk://forumTableView/newthreads");
            transport().setHolding(true);
            ASSERT_TRUE(choose(command.entry));
            ASSERT_TRUE(pressAlertButton("Yes"));
            // The list request is pressed while the command is still held, and shows the loading
            // view.
            ASSERT_TRUE(action.press(*screen));
            EXPECT_TRUE(screen->loadingView());
            transport().setHolding(false);
            transport().releaseAllHeld();
            runUntilIdle();
            // Exactly one notification means the command's request was neither cancelled nor sent
            // twice.
            EXPECT_EQ(posted, std::vector<std::string> { command.afterwards }) << "its reply arrived";
            // After Logout the hub is signed out, and after Mark All Read it stays signed in.
            EXPECT_EQ(hub().loggedIn(), std::string(command.entry) != "Logout");
            EXPECT_FALSE(screen->loadingView());
            leaveList();
            // Observers are dropped so the next case's watch starts fresh.
            observers.clear();
            runUntilIdle();
        }
    }
}

TEST_F(ForumScreenActionsTest, TheSearchBarOpensResultsForItsTextInThisForum)
{
    struct Case {
        const char* url;
        bool titleOnly;
        std::vector<std::string> keys;
        std::map<std::string, std::string> fields;
    };
    // Forum 12, with title-only searching set as the default, sends forumid, query and
    // titleonly=1; the index sends the query alone.
    const std::vector<Case> cases {
        { "lk://forumTableView/12", true, { "forumid", "query", "titleonly" }, { { "query", "abc" }, { "forumid", "12" }, { "titleonly", "1" } } },
        { "lk://forumTableView/index", false, { "query" }, { { "query", "abc" } } },
    };
    answer("search", { success(searchReply(1, 1, 1)) });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        hub().setOptions(c.titleOnly ? kit::Value::object().set("CQ_SEARCH_TITLEONLY_DEFAULT", true) : kit::Value::object());
        auto screen = openList(c.url);
        auto bar = screen->searchBar();
        ASSERT_TRUE(bar);
        ASSERT_TRUE(bar->type("abc"));
        // While typed into, the list is covered and holds still.
        EXPECT_TRUE(screen->searchCover());
        // While typing, a cover at 0.75 alpha lies over the list, scrolling stops and the menu
        // button is disabled.
        EXPECT_EQ(screen->searchCover()->alpha(), 0.75);
        EXPECT_TRUE(bar->showsCancelButton());
        EXPECT_FALSE(screen->tableView()->isScrollEnabled());
        EXPECT_FALSE(screen->navigationItem().rightBarButtonItem()->isEnabled());

        ASSERT_TRUE(bar->pressSearch());
        runUntilIdle();
        auto results = topScreen<ForumTableViewController>();
        ASSERT_TRUE(results);
        ASSERT_EQ(results->kind(), ForumTableViewController::Kind::SearchResults);
        // The cmd key is removed and the rest sorted, so the keys are compared without regard to
        // order.
        std::vector<std::string> keys = results->searchQuery().keys();
        std::erase(keys, "cmd");
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, c.keys);
        for (const auto& [key, value] : c.fields) {
            EXPECT_EQ(field(*transport().lastRequest(), key), value) << key;
        }
        // The forum is left as it was before the search.
        EXPECT_FALSE(screen->searchCover());
        EXPECT_EQ(bar->text(), "");
        EXPECT_FALSE(bar->isEditing());
        EXPECT_TRUE(screen->tableView()->isScrollEnabled());
        EXPECT_TRUE(screen->navigationItem().rightBarButtonItem()->isEnabled());
        // Two pops: off the results and then off the forum.
        pressBack();
        pressBack();
    }
}

TEST_F(ForumScreenActionsTest, AnEmptyListSaysWhetherASearchFoundNothingOrNothingMayBeSeen)
{
    // Reads the subtitle of the error view over the top list, or a marker text when no such view
    // is shown.
    auto subtitle = [this]() -> std::string {
        auto screen = topScreen<ForumTableViewController>();
        auto empty = screen ? std::dynamic_pointer_cast<kit::ErrorView>(screen->overlayView()) : nullptr;
        return empty ? empty->subtitle() : "(no empty view)";
    };
    answer("search", { success(searchReply(1, 0, 0)) });
    openList("lk://forumTableView/searchresults?query=nothing");
    EXPECT_EQ(subtitle(), "No results were returned from this search.");

    // A forum with no threads explains the emptiness by permissions, while a search explains it by
    // no results.
    answer("get_forum", { forumReply(threads(1, 0), 0) });
    openList("lk://forumTableView/12");
    EXPECT_EQ(subtitle(), "There are no threads that you have permission to view in this forum.");
}

TEST_F(ForumScreenActionsTest, CancelATouchOnTheListOrNoTextEndsASearchWithoutResults)
{
    auto screen = openList("lk://forumTableView/12");
    auto bar = screen->searchBar();
    // The four ways out: Cancel, a touch on the covered list, searching with only spaces, and the
    // keyboard going away.
    for (const std::string end : { "cancel", "touch", "blank", "keyboard away" }) {
        SCOPED_TRACE(end);
        ASSERT_TRUE(bar->type(end == "blank" ? "   " : "abc"));
        ASSERT_TRUE(screen->searchCover());
        if (end == "cancel") {
            ASSERT_TRUE(bar->pressCancel());
        } else if (end == "touch") {
            // The touch only ends the search: the row under the cover stays shut.
            ASSERT_TRUE(tapRowTitled("Thread 1"));
        } else if (end == "blank") {
            // Text made only of spaces ends the search without a request and keeps the spaces.
            ASSERT_TRUE(bar->pressSearch());
        } else {
            // Losing the keyboard keeps the typed text; the other ways clear it.
            ASSERT_TRUE(bar->resignFirstResponder());
        }
        runUntilIdle();
        EXPECT_EQ(visibleScreen(), screen);
        EXPECT_FALSE(screen->searchCover());
        EXPECT_FALSE(bar->isEditing());
        EXPECT_FALSE(bar->showsCancelButton());
        EXPECT_EQ(bar->text(), end == "blank" ? "   " : end == "keyboard away" ? "abc" : "");
        EXPECT_TRUE(screen->tableView()->isScrollEnabled());
        EXPECT_TRUE(screen->navigationItem().rightBarButtonItem()->isEnabled());
        // Clears the text so the next case types into an empty bar.
        bar->setText({});
    }
    // No way out sent a search.
    EXPECT_TRUE(transport().requestsFor("search").empty());
}

TEST_F(ForumScreenActionsTest, MarkingReadAsksFirstAndReloadsTheList)
{
    signIn();
    answer("mark_read", { success(kit::Value::object()) });
    answer("search_getnew", { success(searchReply(1, 2, 2)) });
    struct Case {
        const char* url;
        const char* entry;
        const char* question;
        std::optional<std::string> forumID;
    };
    // Only the forum screen sends its forum ID; the index and the newthreads list mark every forum
    // and send no forumid.
    const std::vector<Case> cases {
        { "lk://forumTableView/5", "Mark As Read", "This will mark all posts in this forum and all subforums read.  Continue?", "5" },
        { "lk://forumTableView/index", "Mark As Read", "This will mark all posts in all forums as read.  Continue?", std::nullopt },
        { "lk://forumTableView/newthreads", "Mark All Read", "This will mark all posts in all forums as read.  Continue?", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto screen = openList(c.url);
        transport().clearRequests();

        // "No", Escape (the alert's cancel button, where it has one), or an
        // alert that goes without a press, marks nothing.
        ASSERT_TRUE(choose(c.entry));
        // Three refusals in a row: "No", Escape, and an unrelated alert pressed with OK, which
        // must not count as the answer.
        ASSERT_TRUE(pressAlertButton("No"));
        ASSERT_TRUE(choose(c.entry));
        escapeAlert();
        ASSERT_TRUE(choose(c.entry));
        kit::AlertView::make("Other", "", {}, std::string("OK"))->show();
        ASSERT_TRUE(pressAlertButton("OK"));
        EXPECT_TRUE(transport().requests().empty());

        ASSERT_TRUE(choose(c.entry));
        auto alert = window().topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "");
        EXPECT_EQ(alert->message(), c.question);
        // "Yes" is at index 0, the button that confirms.
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "Yes");
        ASSERT_TRUE(pressAlertButton("Yes"));
        runUntilIdle();
        // Exactly two requests: mark_read, then the list reload from page 1.
        ASSERT_EQ(transport().requests().size(), 2u);
        const auto& mark = transport().requests()[0];
        EXPECT_EQ(mark.command(), "mark_read");
        EXPECT_EQ(mark.field("forumid"), c.forumID);
        EXPECT_EQ(transport().requests()[1].field("page"), "1") << "the list reloads";
        pressBack();
    }
}

TEST_F(ForumScreenActionsTest, AQuestionedCommandPressedWhileOutIsRefusedBeforeAsking)
{
    signIn();
    answer("mark_read", { success(kit::Value::object()) });
    answer("logout", { success(kit::Value::object()) });
    const std::pair<const char*, const char*> entries[] = { { "Mark As Read", "mark_read" }, { "Logout", "logout" } };
    for (const auto& [entry, command] : entries) {
        SCOPED_TRACE(entry);
        openList("lk://forumTableView/5");
        // Holding keeps the first mark_read or logout in flight when the entry is chosen again.
        transport().setHolding(true);
        ASSERT_TRUE(choose(entry));
        ASSERT_TRUE(pressAlertButton("Yes"));
        ASSERT_TRUE(choose(entry));
        EXPECT_FALSE(window().topAlert()) << "no question for what is already on its way";
        // The second choice is turned down with an announcement instead of a second question.
        EXPECT_EQ(kit::Application::shared().announcements().back(), "already sending...");
        EXPECT_EQ(transport().requestsFor(command).size(), 1u);
        transport().setHolding(false);
        transport().releaseAllHeld();
        runUntilIdle();
        pressBack();
    }
}

TEST_F(ForumScreenActionsTest, FavouritesFlipAndSayWhereTheyShowUp)
{
    struct Case {
        bool branded;
        const char* url;
        const char* message;
    };
    const std::vector<Case> cases {
        { false, "lk://forumTableView/index", "This forum is now a favorite.  It will show up on your Colloquo home screen." },
        { false, "lk://forumTableView/12?title=Off%20Topic",
            "This forum is now a favorite.  It will show up on your Colloquo home screen and under \"Subscribed/Forums\"." },
        { true, "lk://forumTableView/12?title=Off%20Topic", "This forum is now a favorite.  It will show up under \"Subscribed/Forums\"." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + std::string(c.branded ? " branded" : " multi-forum"));
        // cqIsBranded is a global flag read when the favourite message is built; each case sets
        // it.
        cq::cqIsBranded = c.branded ? 1 : 0;
        posted.clear();
        watch({ "favoriteChanged" });
        auto screen = openList(c.url);
        // The ID under which the hub records the favourite; the index and a forum each have one.
        const int id = screen->favoriteID();
        ASSERT_TRUE(choose("Add To Favorites"));
        EXPECT_TRUE(hub().isFavoriteForum(id));
        auto alert = window().topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), c.message);
        ASSERT_TRUE(pressAlertButton("OK"));
        // favoriteChanged is posted only outside the branded edition.
        EXPECT_EQ(posted.size(), c.branded ? 0u : 1u);

        // Removing says nothing.
        ASSERT_TRUE(choose("Remove From Favorites"));
        EXPECT_FALSE(hub().isFavoriteForum(id));
        EXPECT_FALSE(window().topAlert());
        leaveList();
        observers.clear();
    }
    // The launcher names a sub-forum's tile after the forum.
    cq::cqIsBranded = 0;
    openList("lk://forumTableView/12?title=Off%20Topic");
    kit::Value change;
    // Captures the notification's object to read the name and sub-forum ID the launcher receives.
    auto token = kit::NotificationCenter::defaultCenter().addObserver("favoriteChanged", [&](const kit::Notification& n) { change = n.object; });
    ASSERT_TRUE(choose("Add To Favorites"));
    EXPECT_EQ(change["name"].stringValue(), "Off Topic");
    EXPECT_EQ(change["subforumID"].stringValue(), "12");
}

TEST_F(ForumScreenActionsTest, ANewThreadSendsItsFieldsWithThePrefixRules)
{
    // The clock is fixed at 1700000000.5; poststarttime is sent as "1700000000", with the fraction
    // dropped.
    kit::setWallClock([] { return 1700000000.5; });
    signIn();
    auto prefixes = [](bool required) {
        kit::Value list = kit::Value::array();
        list.push(kit::Value::object().set("prefixid", "q").set("prefixcaption", "Question"));
        list.push(kit::Value::object().set("prefixid", 7).set("prefixcaption", "Review"));
        kit::Value data = kit::Value::object();
        data.set("threads", threads(1, 1));
        data.set("total_threads", 1);
        data.set("canpost", true);
        data.set("prefixrequired", required);
        data.set("prefixes", std::move(list));
        return success(std::move(data));
    };
    struct Case {
        const char* platform;
        bool required;
        int row; // the wheel's row chosen with "Done"; -1: no prefixes at all
        std::optional<std::string> prefixID;
        bool signature;
    };
    // An optional prefix list puts "No Prefix" at row 0, so row 1 picks "q" and row 2 picks 7,
    // which is sent as "7". A required list has no such row, so row 0 picks "q". phpbb30 gets no
    // prefixes and shows no wheel.
    const std::vector<Case> cases {
        // Optional prefixes start with "No Prefix".
        { "xen10", false, 0, std::nullopt, false },
        { "xen10", false, 1, "q", true },
        { "xen10", false, 2, "7", false },
        { "xen10", true, 0, "q", false },
        { "phpbb30", false, -1, std::nullopt, true },
    };
    // Every case's post succeeds, so the composer closes after sending.
    answer("post_message", { success(kit::Value::object()) });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " row " + std::to_string(c.row) + (c.required ? " required" : ""));
        hub().setForumPlatform(c.platform);
        setPreference("CQ_SEND_SIGNATURE", c.signature);
        setPreference("CQ_DEFAULT_SIGNATURE", "Sent from the sample");
        // Without prefix keys, the reply leaves the composer no wheel to spin.
        if (c.row < 0) {
            answer("get_forum", { success(kit::Value::object().set("threads", threads(1, 1)).set("total_threads", 1).set("canpost", true)) });
        } else {
            answer("get_forum", { prefixes(c.required) });
        }
        auto screen = openList("lk://forumTableView/21");
        ASSERT_TRUE(choose("New Thread"));
        runUntilIdle();
        auto composer = screen->composerHandOver().composerAs<cq::CQMessageController>();
        ASSERT_TRUE(composer);
        // A new thread has one field, a required Subject, and no thread ID.
        EXPECT_EQ(composer->fields().size(), 1u);
        EXPECT_EQ(composer->fields()[0]->title(), "Subject");
        EXPECT_TRUE(composer->fields()[0]->isRequired());
        EXPECT_FALSE(composer->threadID());
        if (c.row >= 0) {
            ASSERT_TRUE(composer->prefixWheel());
            // Row c.row of wheel component 0 is chosen, and "Done" confirms it.
            ASSERT_TRUE(composer->prefixWheel()->spinTo(c.row, 0));
            composer->doneActionSheet();
        }
        ASSERT_TRUE(typeInto(composer->fieldView(0), "New lens"));
        composer->setBody("Which one?");
        composer->doSend();
        runUntilIdle();

        const auto posted = sent("post_message");
        // The signature goes out only when sending it is switched on; phpbb30 adds an empty
        // attachmentids; prefixid goes only when a prefix was chosen.
        Fields expected { { "cmd", "post_message" }, { "forumid", "21" }, { "subject", "New lens" }, { "message", "Which one?" },
            { "poststarttime", "1700000000" } };
        if (c.signature) {
            expected.emplace_back("sig", "Sent from the sample");
        }
        if (std::string(c.platform) == "phpbb30") {
            expected.emplace_back("attachmentids", "");
        }
        if (c.prefixID) {
            expected.emplace_back("prefixid", *c.prefixID);
        }
        EXPECT_EQ(posted, expected);
        // Sent: the composer closes and the list reloads when shown again.
        EXPECT_FALSE(screen->composerHandOver().composer());
        EXPECT_TRUE(window().modalViewControllers().empty());
        pressBack();
    }
}

TEST_F(ForumScreenActionsTest, AMorePagePastTheEndOfAShrunkenListBringsTheListBackAsOne)
{
    struct Case {
        const char* platform;
        kit::Value emptyPage; // what the platform answers for a page that is not there
    };
    // phpbb30 answers a page that is not there with an array holding one record whose error is
    // null; xen10 answers with an empty array.
    kit::Value errorRecord = kit::Value::array();
    errorRecord.push(kit::Value::object().set("error", kit::Value::null()));
    const Case cases[] = { { "xen10", kit::Value::array() }, { "phpbb30", errorRecord } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        hub().setForumPlatform(c.platform);
        // The page past the end reports 6 threads in all but carries none.
        const auto pastTheEnd = success(kit::Value::object().set("threads", c.emptyPage).set("total_threads", 6));
        // phpbb30 pages by repeating the search: first 10 of 25, then the empty page, then all 6.
        if (std::string(c.platform) == "phpbb30") {
            // No search ids: the next page is the search asked for again.
            answer("search", { success(searchReply(1, 10, 25)), pastTheEnd, success(searchReply(1, 6, 6)) });
        } else {
            // xen10 pages through search_searchid, which answers only with the empty page; the
            // reload of the list is the second search reply.
            answer("search", { success(searchReply(1, 10, 25, 77)), success(searchReply(1, 6, 6)) });
            answer("search_searchid", { pastTheEnd });
        }
        auto screen = openList("lk://forumTableView/searchresults?query=x");
        ASSERT_TRUE(screen);
        ASSERT_TRUE(pressLoadMore());
        runUntilIdle();
        // The list is asked for again from page 1 at 10 per page, and 6 fit on one page.
        EXPECT_EQ(field(*transport().lastRequest(), "page"), "1");
        EXPECT_EQ(field(*transport().lastRequest(), "perpage"), "10");
        EXPECT_EQ(viewingRow()->caption(), "Viewing 6 of 6 threads.");
        // With all 6 shown, the Viewing row offers no button.
        EXPECT_FALSE(viewingRow()->hasAnyButton());
        pressBack();
        transport().clearRequests();
    }
}

TEST_F(ForumScreenActionsTest, ANewThreadAndTheListLoadNeverCancelEachOther)
{
    signIn();
    struct Case {
        const char* name;
        bool listFirst;
    };
    // A get_forum reply that lets the user post, with count threads of count.
    const auto list = [](int count) {
        return success(kit::Value::object().set("threads", threads(1, count)).set("total_threads", count).set("canpost", true));
    };
    for (const auto& c : { Case { "list load, then the post", true }, Case { "the post, then a list load", false } }) {
        SCOPED_TRACE(c.name);
        // Each case opens on three threads and then reloads to four, so the caption shows the
        // reload arrived.
        answer("get_forum", { list(3) });
        auto screen = openList("lk://forumTableView/21");
        ASSERT_TRUE(screen);
        ASSERT_TRUE(choose("New Thread"));
        runUntilIdle();
        auto composer = screen->composerHandOver().composerAs<cq::CQMessageController>();
        ASSERT_TRUE(composer);
        ASSERT_TRUE(typeInto(composer->fieldView(0), "New lens"));
        composer->setBody("Which one?");
        answer("get_forum", { list(4) });
        answer("post_message", { failure("The forum is read-only.") });
        // Both requests are held, so both are in flight at once, in the order the case names.
        transport().setHolding(true);
        if (c.listFirst) {
            screen->reloadPressed();
            composer->doSend();
        } else {
            composer->doSend();
            screen->reloadPressed();
        }
        transport().setHolding(false);
        transport().releaseAllHeld();
        runUntilIdle();
        // Neither request cancelled the other, whichever went first.
        EXPECT_EQ(transport().cancelledCount(), 0u);
        ASSERT_TRUE(pressAlertButton("OK"));
        // The post failed: its composer keeps the text; the list came all the same.
        EXPECT_TRUE(screen->composerHandOver().composer());
        EXPECT_EQ(composer->body(), "Which one?");
        composer->dismiss(false);
        runUntilIdle();
        EXPECT_EQ(viewingRow()->caption(), "Viewing 4 of 4 threads.");
        EXPECT_FALSE(screen->loadingView());
        leaveList();
        transport().clearRequests();
    }
}

TEST_F(ForumScreenActionsTest, LoggingOutAsksFirstThenSignsOutHereWhateverTheForumSays)
{
    cq::cqIsBranded = 0;
    struct Case {
        const char* name;
        FakeReply reply;
        bool alert; // a failure alert comes first
    };
    // Only an unreachable forum shows an alert first; a reply that refuses the logout still signs
    // out here.
    const std::vector<Case> cases {
        { "signed out", success(kit::Value::object().set("requires_authentication", false)), false },
        { "refused", failure("Could not log you out."), false },
        { "unreachable", FakeReply::connectionFailure("Could not connect to the server.", true), true },
    };
    hub().setForumPlatform("xen10");
    answer("search_getnew", { success(searchReply(1, 2, 2)) });
    answer("search", { success(searchReply(1, 2, 2)) });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signIn();
        // Stored credentials must be deleted by the logout, whatever the reply.
        ASSERT_TRUE(hub().saveCredentials(kForumID, "demo", "sample-pass"));
        answer("logout", { c.reply });
        posted.clear();
        // All five refresh notifications are watched, to check they are each posted once and in
        // this order.
        watch({ "refreshCurrentMenuTabs", "refreshPMs", "refreshProfile", "refreshSubs", "refreshThread" });
        auto screen = openList("lk://forumTableView/newthreads");
        ASSERT_EQ(tabTitles(*screen).size(), 3u);
        // Participated is selected, so the reload after logout must rebuild the screen as a
        // guest's.
        ASSERT_TRUE(screen->headerBar()->tapTab(2));
        runUntilIdle();
        transport().clearRequests();

        // Only pressing "Yes" signs out: never Escape.
        ASSERT_TRUE(choose("Logout"));
        // Escape, an unrelated alert and "No" each leave the session signed in with no request
        // sent.
        escapeAlert();
        ASSERT_TRUE(choose("Logout"));
        auto question = window().topAlert();
        ASSERT_TRUE(question);
        EXPECT_EQ(question->message(), "Are you sure you wish to logout?");
        EXPECT_EQ(question->buttonTitleAtIndex(0), "Yes");
        kit::AlertView::make("Other", "", {}, std::string("OK"))->show();
        ASSERT_TRUE(pressAlertButton("OK"));
        ASSERT_TRUE(choose("Logout"));
        ASSERT_TRUE(pressAlertButton("No"));
        EXPECT_TRUE(transport().requestsFor("logout").empty());
        EXPECT_TRUE(hub().loggedIn());

        // Clears the requests from the refusals, so the reload check counts only what follows the
        // logout.
        transport().clearRequests();
        ASSERT_TRUE(choose("Logout"));
        ASSERT_TRUE(pressAlertButton("Yes"));
        runUntilIdle();
        if (c.alert) {
            ASSERT_TRUE(window().topAlert());
            ASSERT_TRUE(pressAlertButton("OK"));
        }
        EXPECT_FALSE(window().topAlert());
        EXPECT_FALSE(hub().loggedIn());
        EXPECT_FALSE(hub().credentialsForForum(kForumID));
        EXPECT_EQ(posted, (std::vector<std::string> { "refreshCurrentMenuTabs", "refreshPMs", "refreshProfile", "refreshSubs", "refreshThread" }));
        // A guest's "Current" screen: no tabs, the days list again, and the toolbar.
        EXPECT_FALSE(screen->headerBar());
        const auto reload = transport().requestsFor("search_getnew");
        ASSERT_EQ(reload.size(), 1u);
        // A guest's Current list is the daily list, loaded once.
        EXPECT_EQ(reload[0].field("do"), "getdaily");
        EXPECT_FALSE(screen->navigationController()->isToolbarHidden());
        leaveList();
        observers.clear();
    }
}

TEST_F(ForumScreenActionsTest, AForumForMembersOnlyIsLeftAfterLoggingOut)
{
    // The login route is mapped so the branded edition can open the sign-in sheet.
    mapStandardRoutes({ "lk://loginView/modal" });
    auto home = std::make_shared<HomeScreen>();
    // The handler returns the one captured home, so exits counts every back press it receives.
    navigator().map("lk://home", [home](const std::string&, const kit::Value&) { return home; }, kit::RouteKind::Shared);
    // Home is opened once before any list.
    navigator().viewControllerForURL("lk://home");
    // A reply saying the forum needs signing in: after logout the forum cannot be read.
    answer("logout", { success(kit::Value::object().set("requires_authentication", true)) });
    for (bool branded : { false, true }) {
        SCOPED_TRACE(branded ? "branded" : "multi-forum");
        cq::cqIsBranded = branded ? 1 : 0;
        // The badge is set to 4 each round, so the branded reset to 0 can be seen.
        kit::Application::shared().setIconBadgeNumber(4);
        signIn();
        openList("lk://forumTableView/index");
        ASSERT_TRUE(choose("Logout"));
        ASSERT_TRUE(pressAlertButton("Yes"));
        runUntilIdle();
        EXPECT_FALSE(hub().loggedIn());
        if (branded) {
            // This edition opened the forum itself: it asks for a sign-in again.
            EXPECT_EQ(navigator().lastOpen()->url, "lk://loginView/modal");
            EXPECT_EQ(kit::Application::shared().iconBadgeNumber(), 0);
        } else {
            EXPECT_EQ(home->exits, 1);
            EXPECT_EQ(kit::Application::shared().iconBadgeNumber(), 4);
            leaveList();
        }
    }
}

TEST_F(ForumScreenActionsTest, RegisterOpensTheFormOrTheForumsOwnPage)
{
    struct Case {
        const char* platform;
        bool nativeForm;
        const char* option;
        std::string url;
    };
    const std::string base = kForumURL;
    // A native form opens only on vb40 with registration allowed; the option URL overrides the
    // platform page; an unknown platform falls back to the member.php page, as mybb16 does.
    const std::vector<Case> cases {
        { "vb40", true, nullptr, "lk://registerTableView" },
        { "vb40", false, "https://example.org/join", "https://example.org/join" },
        { "vb50", false, nullptr, base + "/register" },
        { "vb38", false, nullptr, base + "/register.php" },
        { "phpbb30", false, nullptr, base + "/ucp.php?mode=register" },
        { "xen10", false, nullptr, base + "/index.php?register" },
        { "mybb16", false, nullptr, base + "/member.php?action=register" },
        { "ipb3", false, nullptr, base + "/index.php?app=core&module=global&section=register" },
        { "other", false, nullptr, base + "/member.php?action=register" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        hub().setForumPlatform(c.platform);
        hub().setAllowRegistration(c.nativeForm);
        hub().setOptions(c.option ? kit::Value::object().set("CQ_REGISTER_URL", c.option) : kit::Value::object());
        auto screen = openList("lk://forumTableView/index");
        // The register button is the third of three toolbar items.
        ASSERT_EQ(screen->toolbarItems().size(), 3u);
        ASSERT_TRUE(screen->toolbarItems()[2]->sendAction());
        EXPECT_EQ(navigator().lastOpen()->url, c.url);
        // Back to the list from wherever it went.
        window().setRootViewController(nullptr);
        open("lk://base");
    }
}

TEST_F(ForumScreenActionsTest, TheJumpScreensButtonPutsTheForumIndexInItsTab)
{
    mapStandardRoutes({ "lk://forumTabBar/(initWithForumID:)", "lk://forumTableView/(initWithForumID:)" });
    // The shell signs in from saved credentials, so a login reply is scripted before it opens.
    transport().replyToCommand("login", FakeReply::json(R"({"success": true, "data": {"authenticated": true, "username": "demo"}})"));
    ASSERT_TRUE(hub().saveCredentials(kForumID, "demo", "sample-pass"));
    // The shell opens with a jump screen for forum 12 in front; its route is the Jump variant
    // mapped in SetUp.
    auto shell = std::dynamic_pointer_cast<cq::ForumTabBarController>(open("lk://forumTabBar/7-12?title=Off%20Topic"));
    ASSERT_TRUE(shell);
    runUntilIdle();
    auto jump = topScreen<ForumTableViewController>();
    ASSERT_TRUE(jump);
    ASSERT_TRUE(jump->fakeForum());
    EXPECT_EQ(navigator().URLForViewController(*jump), "lk://forumTableViewJump/12?title=Off%20Topic");
    const auto keys = shell->tabKeys();

    // The button bears the forum's name.
    ASSERT_TRUE(pressBarButton("Forum"));
    runUntilIdle();
    auto index = topScreen<ForumTableViewController>();
    ASSERT_TRUE(index);
    EXPECT_EQ(index->kind(), ForumTableViewController::Kind::Index);
    // Pressing the button switches to the forums tab and puts the index at that tab's root; the
    // tab keys stay as they were.
    EXPECT_EQ(shell->selectedViewController(), shell->tabForKey("forums"));
    EXPECT_EQ(cq::ForumTabBarController::rootOf(shell->tabForKey("forums")), index);
    EXPECT_EQ(shell->tabForKey("forums")->tabBarItem()->title(), "Forums");
    EXPECT_EQ(shell->tabKeys(), keys);
    // The index request carries index=1.
    EXPECT_EQ(field(*transport().lastRequest(), "index"), "1");
}

}
