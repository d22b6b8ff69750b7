/*
 * Tests Navigator, which maps URL patterns to screen factories or to live-object callbacks. It
 * opens a URL by finding the winning pattern and then builds or reuses a screen, which it pushes,
 * presents or pops back to. RouteScreen records the kind, argument and query its factory received,
 * so each test can check resolution from the screen alone. The cases cover precedence among
 * patterns, query decoding, shared versus new screens, where screens land, removal scoped to an
 * owner, object routes, saving and restoring the history through user defaults, and which URLs
 * content may open.
 */
#include "support/ScreenTest.h"

#include "kit/base/UserDefaults.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TabBarController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kit;

namespace {

// A screen that remembers which route made it and with what.
class RouteScreen : public ViewController {
public:
    RouteScreen(std::string kind, std::string argument, Value query)
        : kind(std::move(kind))
        , argument(std::move(argument))
        , query(std::move(query))
    {
    }
    // Applies hidesBar every time the screen appears, which is how the home route hides its bar
    // and how the saved history comes to record that flag.
    void viewWillAppear(bool) override
    {
        if (auto nav = navigationController()) {
            nav->setNavigationBarHidden(hidesBar);
        }
    }

    std::string kind;
    std::string argument;
    Value query;
    bool hidesBar = false;
};

// Returns a factory that builds a new RouteScreen of the given kind on each call and passes
// through the matched argument and the query.
Navigator::Factory screenOf(const std::string& kind, bool hidesBar = false)
{
    return [kind, hidesBar](const std::string& argument, const Value& query) {
        auto screen = std::make_shared<RouteScreen>(kind, argument, query);
        screen->hidesBar = hidesBar;
        return screen;
    };
}

class NavigatorTest : public cqtest::ScreenTest {
protected:
    // Part of the application's own table, in its order, with the patterns
    // that compete for the same URLs.
    void mapApplicationRoutes()
    {
        // The catch-all is mapped first, yet the more specific patterns mapped after it still win,
        // so precedence does not follow mapping order.
        navigator().map("*", screenOf("web"));
        navigator().map("lk://home", screenOf("home", true), RouteKind::Shared);
        navigator().map("lk://forumTabBar/(initWithForumID:)", screenOf("forum"));
        navigator().map("lk://threadTableView/(initWithThreadID:)", screenOf("thread"));
        navigator().map("lk://loginView", screenOf("login"));
        navigator().map("lk://loginView/modal", screenOf("login-modal"), RouteKind::Modal);
        navigator().map("lk://profile", screenOf("own-profile"));
        navigator().map("lk://profile/(initWithUserID:)", screenOf("profile"), RouteKind::New, 1);
        // The pattern string, trailing question mark included, is the key that remove and
        // patternForURL take later.
        navigator().map("lk://search/detail?", screenOf("picker"));
        // A parameter route mapped after the literal it competes with.
        navigator().map("lk://loginView/(initWithReason:)", screenOf("login-reason"));
    }

    // Null when the top screen is not a RouteScreen.
    std::shared_ptr<RouteScreen> visible() { return std::dynamic_pointer_cast<RouteScreen>(visibleScreen()); }
};

TEST_F(NavigatorTest, RoutesResolveByPrecedenceThenHandTheirParameter)
{
    mapApplicationRoutes();
    // Home opens first, so every later route has a navigation stack to be pushed onto.
    open("lk://home");

    struct Case {
        const char* url;
        const char* kind;     // nullptr: nothing opens
        const char* argument;
    };
    const Case cases[] = {
        { "lk://profile", "own-profile", "" },
        { "lk://profile/42", "profile", "42" },
        { "lk://loginView", "login", "" },
        { "lk://loginView/modal", "login-modal", "" },
        { "lk://loginView/expired", "login-reason", "expired" },
        { "lk://threadTableView/7?title=x", "thread", "7" },
        { "lk://forumTabBar/12--1", "forum", "12--1" },
        { "lk://forumTabBar/a%2Fb", "forum", "a/b" },
        { "lk://search/detail", "picker", "" },
        // The catch-all hands its screen the whole URL.
        { "https://example.com/page?a=1#top", "web", "https://example.com/page?a=1#top" },
        { "http://example.com", "web", "http://example.com" },
        // Nothing but the catch-all matches these, and it shows web pages only.
        { "lk://threadTableView/", nullptr, nullptr },
        { "lk://threadTableView/7/8", nullptr, nullptr },
        { "lk://unknownRoute", nullptr, nullptr },
        { "ftp://example.com/file", nullptr, nullptr },
        { "not a url", nullptr, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto screen = std::dynamic_pointer_cast<RouteScreen>(navigator().open(c.url));
        if (!c.kind) {
            EXPECT_EQ(screen, nullptr);
            // A refused open returns null, but lastOpen still records the attempt as Refused.
            EXPECT_EQ(navigator().lastOpen()->presentation, Navigator::Presentation::Refused);
            continue;
        }
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->kind, c.kind);
        EXPECT_EQ(screen->argument, c.argument);
        if (std::string(c.kind) == "login-modal") {
            EXPECT_EQ(navigator().lastOpen()->presentation, Navigator::Presentation::Modal);
            // The modal login is dismissed, so the later rows go onto the home stack and not onto
            // the modal one.
            screen->navigationController()->dismissModalViewController(false);
        }
    }
}

TEST_F(NavigatorTest, TheQueryIsDecodedAndMergedWithThePassedOneWhichWins)
{
    mapApplicationRoutes();
    auto item = std::make_shared<Object>();
    Value passed = Value::object();
    // The URL's announcement=1 collides with this passed announcement=0, and the passed value
    // wins.
    passed.set("announcement", 0);
    passed.set("field", item);
    open("lk://home");

    // %XX escapes decode to UTF-8, "+" stays a plus sign, an invalid escape such as "%zz" stays as
    // written, and a key with no "=" gets an empty string.
    auto screen = std::dynamic_pointer_cast<RouteScreen>(
        navigator().open("lk://threadTableView/7?title=Caf%C3%A9%20%26%20Bar&announcement=1&plus=a+b&bad=%zz&flag", passed));

    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->query["title"].string(), "Café & Bar");
    EXPECT_EQ(screen->query["announcement"], Value(0));
    EXPECT_EQ(screen->query["plus"].string(), "a+b");
    EXPECT_EQ(screen->query["bad"].string(), "%zz");
    EXPECT_EQ(screen->query["flag"].string(), "");
    // A passed object keeps its identity: the query holds the very same Object.
    EXPECT_EQ(screen->query["field"].ref(), item);
}

TEST_F(NavigatorTest, SharedRoutesKeepOneScreenPerURLWhileNewRoutesMakeOneEachTime)
{
    mapApplicationRoutes();
    // Looking up a shared route before it has been opened returns null and builds no screen.
    EXPECT_EQ(navigator().objectForURL("lk://home"), nullptr) << "objectForURL must not create";

    auto home = open("lk://home");
    auto first = open("lk://threadTableView/1");
    auto second = open("lk://threadTableView/1");

    // Thread routes use the default kind, so each open builds a new screen and none is remembered
    // for objectForURL.
    EXPECT_NE(first, second);
    EXPECT_EQ(navigator().objectForURL("lk://home"), home);
    EXPECT_EQ(navigator().objectForURL("lk://threadTableView/1"), nullptr);
    // Opening the shared screen again brings the user back to it.
    EXPECT_EQ(navigator().open("lk://home?from=exit"), home);
    EXPECT_EQ(navigator().lastOpen()->presentation, Navigator::Presentation::PoppedTo);
    EXPECT_EQ(visibleScreen(), home);
}

TEST_F(NavigatorTest, ScreensArePushedWhereTheUserIsAndModalRoutesArePresented)
{
    mapApplicationRoutes();
    auto tabs = std::make_shared<TabBarController>();
    // Each tab URL opens into its own navigation controller, in the order given.
    navigator().setTabURLs(*tabs, { "lk://profile", "lk://loginView" });
    window().setRootViewController(tabs);
    tabs->setSelectedIndex(1);
    // A tab wears its screen's item, so a badge set on the tab shows on the screen's item too.
    auto profileTab = std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers()[0]);
    ASSERT_NE(profileTab, nullptr);
    EXPECT_EQ(profileTab->tabBarItem(), profileTab->rootViewController()->tabBarItem());

    // With no modal up, a new screen goes onto the selected tab's stack, here the second tab.
    auto thread = open("lk://threadTableView/3");
    EXPECT_EQ(thread->navigationController(), tabs->viewControllers()[1]);
    EXPECT_EQ(navigator().URLForViewController(*thread), "lk://threadTableView/3");

    auto login = open("lk://loginView/modal");
    ASSERT_NE(login->navigationController(), nullptr);
    EXPECT_EQ(window().modalViewControllers().back(), login->navigationController());

    // A modal screen on top wins: the next screen goes onto its stack.
    auto profile = open("lk://profile/9");
    EXPECT_EQ(profile->navigationController(), login->navigationController());
    // The transition value given when the profile route was mapped is what lastOpen reports.
    EXPECT_EQ(navigator().lastOpen()->transition, 1);
}

TEST_F(NavigatorTest, RemovingAPatternRemovesOnlyTheOwnersMapping)
{
    auto search = std::make_shared<Object>();
    auto moderation = std::make_shared<Object>();
    navigator().map("lk://home", screenOf("home"));
    open("lk://home");

    // Two owners map the same pattern, and the later mapping hides the earlier one until it is
    // removed.
    navigator().map("lk://search/detail?", screenOf("search-picker"), RouteKind::New, 0, search.get());
    navigator().map("lk://search/detail?", screenOf("moderation-picker"), RouteKind::New, 0, moderation.get());
    EXPECT_EQ(std::dynamic_pointer_cast<RouteScreen>(navigator().open("lk://search/detail"))->kind, "moderation-picker");

    // The moderation form goes away; the search form's mapping stays.
    navigator().removeAllOwnedBy(moderation.get());
    EXPECT_EQ(std::dynamic_pointer_cast<RouteScreen>(navigator().open("lk://search/detail"))->kind, "search-picker");
    // Removal needs the owner that made the mapping. Once the moderation mapping is gone, neither
    // that owner nor no owner can remove anything, and only the search owner removes the last one.
    EXPECT_FALSE(navigator().remove("lk://search/detail?", moderation.get()));
    EXPECT_FALSE(navigator().remove("lk://search/detail?")) << "an ownerless removal must not take the owner's route";
    EXPECT_TRUE(navigator().remove("lk://search/detail?", search.get()));
    EXPECT_EQ(navigator().patternForURL("lk://search/detail"), std::nullopt);
}

TEST_F(NavigatorTest, ObjectRoutesCallTheLiveObjectAndLapseWithIt)
{
    navigator().map("*", screenOf("web"));
    auto thread = std::make_shared<Object>();
    std::vector<std::string> clicked;
    // The callback receives the route's parameter, and the route lapses once its object is
    // released.
    navigator().mapObject("lk://likes/(otherLikesClicked:)", thread,
        [&clicked](const std::string& postID, const Value&) { clicked.push_back(postID); });

    // An object route shows no screen: open returns null and marks the open Handled, and
    // objectForURL yields the object itself.
    EXPECT_EQ(navigator().open("lk://likes/77"), nullptr);
    EXPECT_EQ(navigator().lastOpen()->presentation, Navigator::Presentation::Handled);
    EXPECT_EQ(navigator().objectForURL("lk://likes/77"), thread);

    thread.reset();
    // With the object released the route refuses, and the callback is not run again.
    navigator().open("lk://likes/78");
    EXPECT_EQ(clicked, std::vector<std::string> { "77" });
    EXPECT_EQ(navigator().lastOpen()->presentation, Navigator::Presentation::Refused);
}

TEST_F(NavigatorTest, TheHistoryIsSavedAsURLsWithTheHiddenBarAndRestoredInOrder)
{
    mapApplicationRoutes();
    // In Top mode every change to the window's root navigation stack is written under kHistoryKey
    // as a list of URL entries.
    navigator().setPersistenceMode(NavigatorPersistence::Top);
    open("lk://home", {}, false);
    open("lk://forumTabBar/5--1");
    open("lk://loginView/modal"); // modal screens are not part of the saved stack

    Value saved = defaults().objectForKey(Navigator::kHistoryKey);
    // Home's entry carries the hide-navbar flag because its screen hid the bar; the forum entry,
    // whose bar is shown, has no such key.
    EXPECT_EQ(saved.toJson(), R"([{"__navigatorURL__":"lk://home","__hide_navbar_when_pushed__":1},)"
                              R"({"__navigatorURL__":"lk://forumTabBar/5--1"}])");

    // The next launch: a new window and navigator, the same defaults.
    window().dismissAllPresented();
    // The new window and navigator share nothing but the defaults, so whatever is restored comes
    // from the saved list.
    Window::resetShared();
    Window::shared()->makeKeyAndVisible();
    Navigator::resetGlobal();
    auto next = Navigator::global();
    next->map("lk://home", screenOf("home", true), RouteKind::Shared);
    next->map("lk://forumTabBar/(initWithForumID:)", screenOf("forum"));

    // Rebuilds the stack from the saved URLs, oldest first, makes it the window's root and returns
    // the top screen.
    auto last = std::dynamic_pointer_cast<RouteScreen>(next->restoreViewControllers());

    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->argument, "5--1");
    auto root = std::dynamic_pointer_cast<NavigationController>(Window::shared()->rootViewController());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->viewControllers().size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<RouteScreen>(root->viewControllers()[0])->kind, "home");
    // Restored screens are opened without animation.
    EXPECT_EQ(next->lastOpen()->animated, false);
}

TEST_F(NavigatorTest, RestoringSkipsDamagedEntriesAndHidesTheBarOnlyUnderANextScreen)
{
    navigator().map("lk://home", screenOf("home"));
    // The forum keeps the bar as it finds it, so a hidden bar shows through.
    navigator().map("lk://forumTabBar/(initWithForumID:)", [](const std::string&, const Value&) { return std::make_shared<ViewController>(); });
    const Value home(Dictionary { { "__navigatorURL__", "lk://home" }, { "__hide_navbar_when_pushed__", 1 } });
    const Value forum(Dictionary { { "__navigatorURL__", "lk://forumTabBar/5--1" } });
    const Value gone(Dictionary { { "__navigatorURL__", "lk://gone" } });
    struct Case {
        const char* what;
        Array history;
        const char* last;
        bool barHidden;
    };
    // Entries that are not dictionaries, have no string URL or name an unmapped route are skipped.
    // An entry's flag hides the bar only once another screen is pushed above it.
    const Case cases[] = {
        // The launcher alone comes with its bar, whatever the flag says.
        { "damaged entries, then the launcher alone",
            { Value(42), Value(Dictionary { { "__navigatorURL__", 7 } }), Value(Dictionary { { "other", "x" } }), gone, home }, "home",
            false },
        { "the launcher, then a screen that opens nothing", { home, gone }, "home", false },
        // Under the forum the launcher's bar was hidden: the forum is pushed over a hidden bar.
        { "the launcher under a forum", { home, forum }, "forum", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the root makes each row restore into an empty window.
        window().setRootViewController(nullptr);
        defaults().setObject(Navigator::kHistoryKey, Value(c.history));

        auto restored = navigator().restoreViewControllers();

        ASSERT_NE(restored, nullptr);
        auto screen = std::dynamic_pointer_cast<RouteScreen>(restored);
        EXPECT_EQ(screen ? screen->kind : std::string("forum"), c.last);
        ASSERT_NE(restored->navigationController(), nullptr);
        EXPECT_EQ(restored->navigationController()->isNavigationBarHidden(), c.barHidden);
    }

    defaults().setObject(Navigator::kHistoryKey, Value("not a list"));
    // A saved value that is not a list restores nothing and returns null.
    EXPECT_EQ(navigator().restoreViewControllers(), nullptr);
}

TEST_F(NavigatorTest, TheHistoryIsSavedAgainWhenAScreenIsPoppedOrClosed)
{
    mapApplicationRoutes();
    navigator().setPersistenceMode(NavigatorPersistence::Top);
    open("lk://home", {}, false);
    open("lk://forumTabBar/5--1");
    open("lk://threadTableView/9");
    auto nav = std::dynamic_pointer_cast<NavigationController>(window().rootViewController());
    ASSERT_NE(nav, nullptr);

    // Popping saves the shorter stack again.
    nav->popViewController(false);
    EXPECT_EQ(defaults().objectForKey(Navigator::kHistoryKey).toJson(),
        R"([{"__navigatorURL__":"lk://home","__hide_navbar_when_pushed__":1},{"__navigatorURL__":"lk://forumTabBar/5--1"}])");

    // Back to the launcher, the way a forum's Exit leaves it (this launcher hides its own bar).
    nav->popToRootViewController(false);
    const std::string launcherAlone = R"([{"__navigatorURL__":"lk://home","__hide_navbar_when_pushed__":1}])";
    EXPECT_EQ(defaults().objectForKey(Navigator::kHistoryKey).toJson(), launcherAlone);

    // A stack that is no longer the window's saves nothing.
    window().setRootViewController(NavigationController::withRoot(std::make_shared<ViewController>()));
    nav->pushViewController(std::make_shared<ViewController>(), false);
    EXPECT_EQ(defaults().objectForKey(Navigator::kHistoryKey).toJson(), launcherAlone);
}

TEST_F(NavigatorTest, AScreenThatThrowsWhileRestoringLeavesTheHistorySavedFromThenOn)
{
    navigator().setPersistenceMode(NavigatorPersistence::Top);
    navigator().map("lk://home", screenOf("home"), RouteKind::Shared);
    navigator().map("lk://broken", [](const std::string&, const Value&) -> std::shared_ptr<ViewController> {
        throw std::runtime_error("no screen");
    });
    defaults().setObject(Navigator::kHistoryKey, Value(Array { Value(Dictionary { { "__navigatorURL__", "lk://broken" } }) }));
    // The factory's exception passes out of restoreViewControllers to the caller.
    EXPECT_THROW(navigator().restoreViewControllers(), std::runtime_error);

    open("lk://home", {}, false);
    // Saving still works after the failed restore. Home's entry has no flag here because this home
    // screen does not hide its bar.
    EXPECT_EQ(defaults().objectForKey(Navigator::kHistoryKey).toJson(), R"([{"__navigatorURL__":"lk://home"}])");
}

TEST_F(NavigatorTest, ContentMayOpenOnlyWebAndMailAddressesAndTheListedRoutes)
{
    mapApplicationRoutes();
    navigator().map("lk://settings", screenOf("settings"));
    // Lists one route pattern that content may open; other mapped routes stay closed to it.
    navigator().allowFromContent("lk://threadTableView/(initWithThreadID:)");
    open("lk://home");

    struct Case {
        const char* url;
        bool opens;
    };
    // Only http and https in any letter case, mailto and the listed route open. Every other
    // scheme, a scheme broken by a tab or led by a space, and the empty string are refused.
    const Case cases[] = {
        { "http://example.com/a", true },
        { "https://example.com/a?b=c", true },
        { "HTTPS://example.com/", true },
        { "mailto:someone@example.com", true },
        { "lk://threadTableView/12", true },
        { "lk://settings", false },
        { "lk://loginView/modal", false },
        { "lk://nowhere", false },
        { "javascript:alert(1)", false },
        { "JavaScript:alert(document.cookie)", false },
        { "java\tscript:alert(1)", false },
        { " javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "data:text/html,<script>alert(1)</script>", false },
        { "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(navigator().openFromContent(c.url), c.opens);
    }
    // Mail addresses go to the Application to open rather than through a route, so they are the
    // only URL it records.
    EXPECT_EQ(Application::shared().openedURLs(), std::vector<std::string> { "mailto:someone@example.com" });
}

}
