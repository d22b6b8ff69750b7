/*
 * Drives the forum tab-bar shell through a signed-in open and checks which tabs it builds and in
 * what order, how a rearranged order is saved under CQ_TABORDER in user defaults, and how posted
 * setCounts notifications set tab badges, the app icon number and reload marks. Each test first
 * sets shared state: the branded flag, hub options, saved defaults, and removed or registered
 * routes. It then calls openSignedInShell, which hands replyToLogin a success reply and opens the
 * shell. The state must be in place before the open, because the open builds the tab list. Tabs
 * are compared as "key route" strings taken from tabRoutes.
 */
#include "ShellFixture.h"

#include "core/SettingsViewController.h"
#include "core/Branding.h"
#include "core/LoginViewController.h"
#include "editions/RouteTable.h"
#include "kit/base/UserDefaults.h"
#include "kit/ui/Application.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class ForumShellTabsTest : public ShellFixture {
protected:
    // Wraps data as {"success":true,"data":...} and passes it to replyToLogin before openShell, so
    // the shell opens on a signed-in session whose data picks the platform-dependent tabs. The
    // default data is platform vb40 at plug-in version 1.3.0, and the default URL carries argument
    // 12.
    std::shared_ptr<cq::ForumTabBarController> openSignedInShell(const std::string& data = R"({"p":"vb40","v":"1.3.0"})",
        const std::string& url = "lk://forumTabBar/12", const kit::Value& query = {})
    {
        // The data string is spliced in unescaped, so it must itself be valid JSON, such as the {}
        // used in a later test.
        replyToLogin(std::string(R"({"success":true,"data":)") + data + "}");
        return openShell(url, query);
    }
};

// ---- The tab list ------------------------------------------------------------------

struct TabsCase {
    const char* name;
    // Copied into cq::cqIsBranded as 1 or 0 before the open; the unbranded cases expect no push
    // tab unless an extra tab supplies one.
    bool branded;
    const char* data;          // the sign-in reply's "data"
    const char* savedOrder;    // JSON array, or nullptr
    const char* options;       // JSON object
    // Expected tabs in order, each as key then route, exactly as tabRoutes yields them.
    std::vector<std::string> routes;
};

class ForumShellTabList : public ForumShellTabsTest, public ::testing::WithParamInterface<TabsCase> { };

TEST_P(ForumShellTabList, TheTabsFollowTheOrderAndTheirConditions)
{
    const auto& c = GetParam();
    // The flag, hub options and saved order are all set before openSignedInShell because the list
    // is built during the open.
    cq::cqIsBranded = c.branded ? 1 : 0;
    hub().setOptions(*kit::Json::parse(c.options));
    if (c.savedOrder)
        defaults().setObject("CQ_TABORDER", *kit::Json::parse(c.savedOrder));

    auto shell = openSignedInShell(c.data);
    ASSERT_NE(shell, nullptr);

    EXPECT_EQ(tabRoutes(*shell), c.routes);
    // A count of 1 shows that one build produced the whole list, so the expected order comes from
    // a single pass over the settings.
    EXPECT_EQ(shell->tabBuildCount(), 1);
}

// A non-branded vb40 shell at 1.3.0 with no options expects forums, current, pms, profile, search,
// subs, online, help; the branded one adds push between online and help.
const std::string kForums = "forums lk://forumTableView/index";
const std::string kCurrent = "current lk://forumTableView/newthreads";
// kPMs and kConversations share the pms key and differ only in route; the platform code in the
// sign-in data decides which one appears.
const std::string kPMs = "pms lk://PMs";
const std::string kConversations = "pms lk://conversations";
// Expected only when the sign-in data has cms true, and then placed right after pms.
const std::string kNews = "news lk://newsSection/-1";
const std::string kProfile = "profile lk://profile";
const std::string kSearch = "search lk://search";
const std::string kSubs = "subs lk://subscriptions";
// The online cases: phpbb30 gets it from 1.0.0 but not at 0.9.8, and xen10 gets it even at 0.1.
// With a vb40 saved order that omits online, 1.2.7 appends online after the saved keys, while
// 1.2.6 leaves it out.
const std::string kOnline = "online lk://online";
// Expected in the branded edition, or in the unbranded one when CQ_EXTRATABS supplies a push
// route, which then takes push's usual slot before help.
const std::string kPush = "push lk://settings";
const std::string kHelp = "help lk://help";

// Case notes. A saved order puts its known keys first and drops unknown, non-string and repeated
// keys. The remaining tabs then follow as current, forums and the rest in built-in order. A saved
// order also overrides a CQ_TABORDER hub option. An option order is completed with the remaining
// tabs in built-in order. In CQ_EXTRATABS, a known key keeps its slot with the new route and a new
// key is appended last. Non-string values such as 7 are ignored.
INSTANTIATE_TEST_SUITE_P(Table, ForumShellTabList,
    ::testing::Values(
        TabsCase { "BuiltInOrderBranded", true, R"({"p":"vb40","v":"1.3.0"})", nullptr, "{}",
            { kForums, kCurrent, kPMs, kProfile, kSearch, kSubs, kOnline, kPush, kHelp } },
        TabsCase { "BuiltInOrderMultiForumHasNoPush", false, R"({"p":"vb40","v":"1.3.0"})", nullptr, "{}",
            { kForums, kCurrent, kPMs, kProfile, kSearch, kSubs, kOnline, kHelp } },
        TabsCase { "NewsWithNewsSections", true, R"({"p":"vb40","v":"1.3.0","cms":true})", nullptr, "{}",
            { kForums, kCurrent, kPMs, kNews, kProfile, kSearch, kSubs, kOnline, kPush, kHelp } },
        TabsCase { "SavedOrderLackingOnlineGetsItLast", true, R"({"p":"vb40","v":"1.2.7"})",
            R"(["help","subs","forums","current","pms","profile","search","push"])", "{}",
            { kHelp, kSubs, kForums, kCurrent, kPMs, kProfile, kSearch, kPush, kOnline } },
        TabsCase { "SavedOrderLackingOnlineOnAnOldPlugIn", true, R"({"p":"vb40","v":"1.2.6"})",
            R"(["help","subs","forums","current","pms","profile","search","push"])", "{}",
            { kHelp, kSubs, kForums, kCurrent, kPMs, kProfile, kSearch, kPush } },
        TabsCase { "SavedOrderWithUnknownAndRepeatedKeys", true, R"({"p":"vb40","v":"1.3.0"})",
            R"(["gone","help",3,"help"])", "{}",
            { kHelp, kCurrent, kForums, kPMs, kProfile, kSearch, kSubs, kOnline, kPush } },
        TabsCase { "EditionOrderCompletedWithTheRest", true, R"({"p":"vb40","v":"1.3.0"})", nullptr,
            R"({"CQ_TABORDER":["search","forums"]})",
            { kSearch, kForums, kCurrent, kPMs, kProfile, kSubs, kOnline, kPush, kHelp } },
        TabsCase { "SavedOrderWinsOverTheEditions", true, R"({"p":"vb40","v":"1.3.0"})", R"(["profile"])",
            R"({"CQ_TABORDER":["search","forums"]})",
            { kProfile, kCurrent, kForums, kPMs, kSearch, kSubs, kOnline, kPush, kHelp } },
        TabsCase { "ExtraTabsReplaceAndAppend", true, R"({"p":"vb40","v":"1.3.0"})", nullptr,
            R"({"CQ_EXTRATABS":{"search":"lk://extra/find","gallery":"lk://extra/gallery","bad":7,"help":7}})",
            { kForums, kCurrent, kPMs, kProfile, "search lk://extra/find", kSubs, kOnline, kPush, kHelp,
                "gallery lk://extra/gallery" } },
        TabsCase { "ExtraPushTabInTheMultiForumEdition", false, R"({"p":"vb40","v":"1.3.0"})", nullptr,
            R"({"CQ_EXTRATABS":{"push":"lk://extra/settings"}})",
            { kForums, kCurrent, kPMs, kProfile, kSearch, kSubs, kOnline, "push lk://extra/settings", kHelp } },
        TabsCase { "OnlineOnPhpBBFromOnePointZero", false, R"({"p":"phpbb30","v":"1.0.0"})", nullptr, "{}",
            { kForums, kCurrent, kPMs, kProfile, kSearch, kSubs, kOnline, kHelp } },
        TabsCase { "NoOnlineOnAnOldPhpBBPlugIn", false, R"({"p":"phpbb30","v":"0.9.8"})", nullptr, "{}",
            { kForums, kCurrent, kPMs, kProfile, kSearch, kSubs, kHelp } },
        TabsCase { "ConversationsOnXenForoWhateverItsVersion", false, R"({"p":"xen10","v":"0.1"})", nullptr, "{}",
            { kForums, kCurrent, kConversations, kProfile, kSearch, kSubs, kOnline, kHelp } },
        TabsCase { "ConversationsOnIPBoard", false, R"({"p":"ipb3","v":"1.0.0"})", nullptr, "{}",
            { kForums, kCurrent, kConversations, kProfile, kSearch, kSubs, kOnline, kHelp } },
        TabsCase { "ConversationsOnVBulletin5", false, R"({"p":"vb50","v":"1.3.0"})", nullptr, "{}",
            { kForums, kCurrent, kConversations, kProfile, kSearch, kSubs, kOnline, kHelp } },
        TabsCase { "MessagesOnMyBB", false, R"({"p":"mybb16","v":"1.0.0"})", nullptr, "{}",
            { kForums, kCurrent, kPMs, kProfile, kSearch, kSubs, kOnline, kHelp } }),
    [](const auto& info) { return std::string(info.param.name); });

// Both removals must succeed, proving the fixture had mapped those routes; the shell then leaves
// out online and profile, and the other tabs keep their keys and relative order.
TEST_F(ForumShellTabsTest, ATabWhoseScreenDoesNotExistYetIsLeftOutAndTheOthersKeepTheirKeys)
{
    ASSERT_TRUE(navigator().remove("lk://online"));
    ASSERT_TRUE(navigator().remove("lk://profile"));
    auto shell = openSignedInShell();
    ASSERT_NE(shell, nullptr);

    EXPECT_EQ(tabRoutes(*shell), (std::vector<std::string> { kForums, kCurrent, kPMs, kSearch, kSubs, kPush, kHelp }));
}

// In the shell URL 12-34, the part after the dash names sub-forum 34. The forums tab is expected
// to open it through the jump route, with the title percent-encoded (space as %20, ampersand as
// %26).
TEST_F(ForumShellTabsTest, ASubForumToJumpToOpensInTheForumsTabWhichIsSelected)
{
    // Current is saved first so that the forums selection asserted below must come from the jump
    // and not from being first.
    defaults().setObject("CQ_TABORDER", kit::Array { "current", "forums" });
    auto shell = openSignedInShell(R"({"p":"vb40","v":"1.3.0"})", "lk://forumTabBar/12-34",
        kit::Value::object().set("title", "Cars & Bikes"));
    ASSERT_NE(shell, nullptr);

    EXPECT_EQ(tabURL(*shell, "forums"), "lk://forumTableViewJump/34?title=Cars%20%26%20Bikes");
    EXPECT_EQ(rootOfTab(*shell, "forums")->argument, "34");
    EXPECT_EQ(rootOfTab(*shell, "forums")->query["title"].stringValue(), "Cars & Bikes");
    EXPECT_EQ(shell->selectedViewController(), shell->tabForKey("forums"));
}

// Empty sign-in data still allows the jump, just without a title query. A part after the dash of
// -1 is expected to give the plain forums index with index 0 selected.
TEST_F(ForumShellTabsTest, ASubForumWithoutTitleJumpsWithoutOneAndNoSubForumSelectsTheFirstTab)
{
    defaults().setObject("CQ_TABORDER", kit::Array { "current", "forums" });
    auto jumping = openSignedInShell(R"({})", "lk://forumTabBar/12-34");
    ASSERT_NE(jumping, nullptr);
    EXPECT_EQ(tabURL(*jumping, "forums"), "lk://forumTableViewJump/34");

    cq::cqIsBranded = 0;
    // Opened with open instead of openSignedInShell, so no further sign-in reply is supplied for
    // this second shell.
    auto plain = std::dynamic_pointer_cast<cq::ForumTabBarController>(open("lk://forumTabBar/12--1"));
    runUntilIdle();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(tabURL(*plain, "forums"), "lk://forumTableView/index");
    EXPECT_EQ(plain->selectedIndex(), 0);
}

// ---- Saving the order ------------------------------------------------------------------

std::optional<std::string> nameForumsTab(const std::vector<std::string>&, const kit::ViewController& root)
{
    auto standIn = dynamic_cast<const ShellTabStandIn*>(&root);
    if (standIn && standIn->argument == "index")
        return std::string("homeForums");
    return std::nullopt;
}

TEST_F(ForumShellTabsTest, RearrangedTabsAreSavedByKeyAndReturnInThatOrder)
{
    // The extra gallery tab makes ten tabs, so the saved list must include a key that is not built
    // in.
    hub().setOptions(*kit::Json::parse(R"({"CQ_EXTRATABS":{"gallery":"lk://extra/gallery"}})"));
    auto shell = openSignedInShell();
    ASSERT_NE(shell, nullptr);

    auto order = shell->viewControllers();
    std::reverse(order.begin(), order.end());
    // Reversing every tab and ending the customisation must return true and store the keys in
    // exactly the reversed order.
    ASSERT_TRUE(shell->customize(order));

    const std::vector<std::string> saved { "gallery", "help", "push", "online", "subs", "search", "profile", "pms",
        "current", "forums" };
    std::vector<std::string> stored;
    const kit::Value savedOrder = defaults().objectForKey("CQ_TABORDER");
    for (const auto& key : savedOrder.items())
        stored.push_back(key.stringValue());
    EXPECT_EQ(stored, saved);

    // The next build follows it; keys whose tab is not shown now come last.
    auto next = saved;
    next.push_back("news");
    EXPECT_EQ(shell->tabOrder(), next);
}

TEST_F(ForumShellTabsTest, TheEditionsHookMayNameTheForumsTab)
{
    // The branding is copied so the hook can be set on a copy and the previous value restored at
    // the end.
    const cq::Branding before = cq::Branding::current();
    cq::Branding branding = before;
    branding.saveTabs = &nameForumsTab;
    cq::Branding::setCurrent(branding);

    auto shell = openSignedInShell();
    ASSERT_NE(shell, nullptr);
    auto order = shell->viewControllers();
    // Swapping the first two tabs makes the order differ, so a save takes place and the hook sees
    // the forums root with argument index.
    std::swap(order[0], order[1]);
    shell->customize(order);

    const auto stored = defaults().objectForKey("CQ_TABORDER");
    EXPECT_EQ(stored[0].stringValue(), "current");
    EXPECT_EQ(stored[1].stringValue(), "homeForums");
    cq::Branding::setCurrent(before);
}

// Handing customize the current order unchanged still returns true but must write no CQ_TABORDER
// entry.
TEST_F(ForumShellTabsTest, EndingACustomisationWithoutChangeSavesNothing)
{
    auto shell = openSignedInShell();
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(shell->customize(shell->viewControllers()));
    EXPECT_FALSE(defaults().objectForKey("CQ_TABORDER").exists());
}

// ---- Badges --------------------------------------------------------------------------

void postCounts(const char* json)
{
    // Posts setCounts on the default center with the parsed object as payload. The tests assert
    // right after the post, so the shell is expected to react synchronously.
    kit::NotificationCenter::defaultCenter().post("setCounts", *kit::Json::parse(json));
}

std::string badgeOf(const std::shared_ptr<kit::ViewController>& tab)
{
    // Returns "-" when the tab bar item has no badge, so the step table can tell an absent badge
    // from any text.
    const auto& badge = tab->tabBarItem()->badgeValue();
    return badge ? *badge : "-";
}

TEST_F(ForumShellTabsTest, CountsSetTheBadgesAndTheIconWithNullKeepingWhatWasThere)
{
    struct Step {
        const char* counts;
        const char* pms;
        const char* subs;
        int icon;
    };
    // Steps run in order on one shell, and the icon is the sum of the shown badges. 3 and 2 give
    // 5. Null keeps pms at 3 while sub 0 clears subs, giving 3. The string "7" gives 7. All null
    // changes nothing. Missing keys clear both, giving 0. A pm count of -2 clears pms, and sub 1
    // gives 1.
    const Step steps[] = {
        { R"({"pm_notices":3,"sub_notices":2})", "3", "2", 5 },
        { R"({"pm_notices":null,"sub_notices":0})", "3", "-", 3 },
        { R"({"pm_notices":"7","sub_notices":null})", "7", "-", 7 },
        { R"({"pm_notices":null,"sub_notices":null})", "7", "-", 7 },
        { R"({})", "-", "-", 0 },
        { R"({"pm_notices":-2,"sub_notices":1})", "-", "1", 1 },
    };
    auto shell = openSignedInShell();
    ASSERT_NE(shell, nullptr);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.counts);
        postCounts(step.counts);
        EXPECT_EQ(badgeOf(shell->tabForKey("pms")), step.pms);
        EXPECT_EQ(badgeOf(shell->tabForKey("subs")), step.subs);
        EXPECT_EQ(kit::Application::shared().iconBadgeNumber(), step.icon);
    }
}

TEST_F(ForumShellTabsTest, TheMultiForumShellLeavesTheIconAlone)
{
    // In the unbranded shell the badges are still set, but the icon number of 9 set below must
    // survive the post.
    cq::cqIsBranded = 0;
    auto shell = openSignedInShell();
    ASSERT_NE(shell, nullptr);
    kit::Application::shared().setIconBadgeNumber(9);
    postCounts(R"({"pm_notices":3,"sub_notices":2})");
    EXPECT_EQ(badgeOf(shell->tabForKey("pms")), "3");
    EXPECT_EQ(kit::Application::shared().iconBadgeNumber(), 9);
}

struct ReloadCase {
    const char* name;
    const char* selected;
    const char* counts;
    // Expected reload mark on the pms tab's root after the post.
    bool pmsReload;
    bool subsReload;
};

class ForumShellReloadMarks : public ForumShellTabsTest, public ::testing::WithParamInterface<ReloadCase> { };

TEST_P(ForumShellReloadMarks, AChangedBadgeMarksItsScreenToReloadUnlessTheSubscriptionsAreShown)
{
    const auto& c = GetParam();
    auto shell = openSignedInShell();
    ASSERT_NE(shell, nullptr);
    // A tab is selected before the counts arrive because the subscriptions exemption depends on
    // which tab is shown.
    shell->setSelectedViewController(shell->tabForKey(c.selected).get());

    postCounts(c.counts);

    EXPECT_EQ(rootOfTab(*shell, "pms")->reload, c.pmsReload);
    EXPECT_EQ(rootOfTab(*shell, "subs")->reload, c.subsReload);
}

// Only a shown subscriptions tab escapes its mark: a shown pms tab is still marked. Null counts,
// and zeros when no badge was set, change no badge and mark nothing.
INSTANTIATE_TEST_SUITE_P(Table, ForumShellReloadMarks,
    ::testing::Values(ReloadCase { "OtherTabShown", "forums", R"({"pm_notices":1,"sub_notices":1})", true, true },
        ReloadCase { "SubscriptionsShown", "subs", R"({"pm_notices":1,"sub_notices":1})", true, false },
        ReloadCase { "MessagesShown", "pms", R"({"pm_notices":1,"sub_notices":1})", true, true },
        ReloadCase { "NullCounts", "forums", R"({"pm_notices":null,"sub_notices":null})", false, false },
        ReloadCase { "ZeroWithoutBadges", "forums", R"({"pm_notices":0,"sub_notices":0})", false, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ForumShellTabsTest, AnUnchangedBadgeMarksNothing)
{
    auto shell = openSignedInShell();
    ASSERT_NE(shell, nullptr);
    postCounts(R"({"pm_notices":2,"sub_notices":4})");
    // The marks set by the first post are cleared by hand, so any true value afterwards can only
    // come from the second, identical post.
    rootOfTab(*shell, "pms")->reload = false;
    rootOfTab(*shell, "subs")->reload = false;

    postCounts(R"({"pm_notices":2,"sub_notices":4})");

    EXPECT_FALSE(rootOfTab(*shell, "pms")->reload);
    EXPECT_FALSE(rootOfTab(*shell, "subs")->reload);
}

class ForumShellOwnRoutes : public ForumShellTabsTest {
protected:
    void SetUp() override
    {
        ForumShellTabsTest::SetUp();
        // The stand-ins go; the program's own table maps what exists.
        for (const char* pattern : { "lk://forumTableView/(initWithForumID:)",
                 "lk://forumTableViewJump/(initWithForumIDJump:)", "lk://newsSection/(initWithSectionID:)", "lk://PMs",
                 "lk://conversations", "lk://profile", "lk://search", "lk://subscriptions", "lk://online",
                 "lk://settings", "lk://help", "lk://loginView/modal" })
            navigator().remove(pattern);
        // Registered after the removals, so these patterns end up mapped by the standard table
        // alone.
        cq::RouteTable::registerAll(navigator(), cq::RouteTable::standard());
    }
};

TEST_F(ForumShellOwnRoutes, OnlyScreensThatExistBecomeTabs)
{
    auto shell = openSignedInShell();
    ASSERT_NE(shell, nullptr);

    // With the real table there is no news tab, because the default data lacks cms true.
    EXPECT_EQ(shell->tabKeys(),
        (std::vector<std::string> { "forums", "current", "pms", "profile", "search", "subs", "online", "push", "help" }));
    EXPECT_EQ(cq::ForumTabBarController::rootOf(shell->tabForKey("forums"))->typeName(), "ForumTableViewController");
    EXPECT_EQ(cq::ForumTabBarController::rootOf(shell->tabForKey("current"))->title(), "Current");
    EXPECT_EQ(cq::ForumTabBarController::rootOf(shell->tabForKey("pms"))->typeName(), "PMTableViewController");
    EXPECT_EQ(cq::ForumTabBarController::rootOf(shell->tabForKey("profile"))->typeName(), "ProfileViewController");
    // Push is checked by cast rather than by typeName, so any subclass of SettingsViewController
    // also passes.
    EXPECT_NE(std::dynamic_pointer_cast<cq::SettingsViewController>(cq::ForumTabBarController::rootOf(shell->tabForKey("push"))), nullptr);
    EXPECT_EQ(cq::ForumTabBarController::rootOf(shell->tabForKey("help"))->typeName(), "HelpViewController");
}

TEST_F(ForumShellOwnRoutes, OnConversationPlatformsTheMessagesTabIsTheConversationList)
{
    // The xen10 platform code makes the pms key open the conversation list.
    auto shell = openSignedInShell(R"({"p":"xen10","v":"1.3.0","authenticated":true,"username":"demo"})");
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(shell->tabForKey("pms"));
    EXPECT_EQ(cq::ForumTabBarController::rootOf(shell->tabForKey("pms"))->typeName(), "ConversationViewController");
}

TEST_F(ForumShellOwnRoutes, CancellingTheLoginFormOfAMembersOnlyForumAsksAgainInTheBrandedEdition)
{
    // Data requiring authentication leads the shell to present a login form modally instead of
    // building tabs.
    auto shell = openSignedInShell(R"({"requires_authentication":true})");
    ASSERT_NE(shell, nullptr);
    auto form = std::dynamic_pointer_cast<cq::LoginViewController>(
        cq::ForumTabBarController::rootOf(window().modalViewControllers().at(0)));
    ASSERT_NE(form, nullptr) << describeScreens();

    form->cancelPressed();
    runUntilIdle();

    // After cancelling, exactly one modal must remain and it must be a new screen, and the tabs
    // must still not have been built.
    ASSERT_EQ(window().modalViewControllers().size(), 1u) << describeScreens();
    EXPECT_NE(cq::ForumTabBarController::rootOf(window().modalViewControllers().at(0)), form);
    EXPECT_EQ(shell->tabBuildCount(), 0);
}

}
