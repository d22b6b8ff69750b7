/*
 * Drives the app's launch through LaunchFixture and checks what it leaves behind: the saved
 * navigation stack, the open screens, push registration, rating events, stored forum rows and the
 * navigator settings taken from edition options. The multi-forum and branded roads are
 * table-driven. Each case seeds forum rows, preferences and optionally the kSeveralShells stack,
 * then launches with or without a notification naming a forum and compares the results. The
 * remaining tests each pick an edition, sometimes install a Branding menu-init callback that sets
 * options, call launch() and inspect one effect. Timing is read from the fixture's clock rather
 * than wall time.
 */
#include "LaunchFixture.h"

#include "core/BuildSettings.h"
#include "kit/services/JumpTapService.h"
#include "kit/services/PushRegistration.h"
#include "kit/services/SocialSession.h"
#include "kit/ui/ImageCache.h"
#include "kit/ui/ImageLoader.h"

#include <cstdlib>

namespace cqtest {
namespace {

// A saved stack with two forum shells, an entry that is no dictionary and a
// screen that is no shell.
constexpr const char* kSeveralShells = R"([
    "junk",
    {"__navigatorURL__": "lk://home", "__hide_navbar_when_pushed__": 1},
    {"__navigatorURL__": "lk://threadTableView/3"},
    {"__navigatorURL__": "lk://forumTabBar/7"},
    {"__navigatorURL__": "lk://forumTabBar/8"}
])";

using URLs = std::vector<std::string>;
// The URLs historyURLs reads back from kSeveralShells when it is left untouched, in order; the
// leading "?" is the "junk" string entry, which has no URL key.
const URLs kSeveralShellsURLs { "?", "lk://home", "lk://threadTableView/3", "lk://forumTabBar/7", "lk://forumTabBar/8" };
// Expected stacks: the launcher alone, the launcher under the first saved forum shell, and the
// launcher under forum 5's screen, whose "--1" suffix is matched as it stands.
const URLs kHome { "lk://home" };
const URLs kHomeAndShell7 { "lk://home", "lk://forumTabBar/7" };
const URLs kHomeAndForum5 { "lk://home", "lk://forumTabBar/5--1" };

// The saved stack's URLs; "?" for an entry without one.
URLs historyURLs(const kit::Value& history)
{
    URLs urls;
    for (const auto& entry : history.items()) {
        // A non-dictionary entry such as "junk" yields a non-string value here, so it maps to "?"
        // instead of stopping the walk.
        const auto& url = entry[kit::Navigator::kHistoryURLKey];
        urls.push_back(url.isString() ? url.string() : "?");
    }
    return urls;
}

// One launch road of the multi-forum edition. historyAfter is the expected saved stack. screens is
// the expected open stack, with its last URL being the one opened last. overrideRestore is the
// expected application flag. PrintTo and the instantiation's name generator both use name.
struct MultiForumCase {
    const char* name;
    // A simulator build skips push registration and the rating event, as the assertions below
    // require.
    bool simulator;
    // The launch notification's "f"; absent: launched without one.
    kit::Value f;
    bool restoreSession;
    // A saved stack before launch, or none.
    bool savedShells;
    URLs historyAfter;
    URLs screens;
    bool overrideRestore;

    friend void PrintTo(const MultiForumCase& c, std::ostream* os) { *os << c.name; }
};

class MultiForumLaunch : public LaunchFixture, public ::testing::WithParamInterface<MultiForumCase> { };

TEST_P(MultiForumLaunch, RewritesTheSavedStackAndOpensTheRightScreens)
{
    const auto& c = GetParam();
    useEdition(false, c.simulator);
    // Forum 5 has an address and forum 6 has none. The case naming 6 expects only the launcher, so
    // a row without an address is not opened.
    ASSERT_TRUE(hub().cacheForumInfo(5, "Five", "https://five.example", std::nullopt, std::nullopt));
    ASSERT_TRUE(hub().cacheForumInfo(6, "Six", std::nullopt, std::nullopt, std::nullopt));
    // Set before launch so the launch reads it; the cases show it decides whether a saved stack is
    // rewritten and restored.
    defaults().setObject("CQ_RESTORE_SESSION", c.restoreSession);
    if (c.savedShells)
        defaults().setObject(kit::Navigator::kHistoryKey, json(kSeveralShells));

    // exists() separates a case whose "f" is absent ({}) from one that gives a value; without it
    // the launch gets an empty options object.
    launch(c.f.exists() ? notificationNaming(c.f) : kit::Value::object());

    auto history = savedHistory();
    EXPECT_EQ(historyURLs(history), c.historyAfter) << history.toJson();
    // The launcher written under a forum keeps its bar hidden there.
    if (c.historyAfter.size() > 1 && c.historyAfter != kSeveralShellsURLs) {
        EXPECT_EQ(history[0][kit::Navigator::kHistoryHideNavigationBarKey], kit::Value(1));
    }
    EXPECT_EQ(stackURLs(), c.screens);
    // The launcher's bar was hidden only under a forum: on its own it shows.
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(window().rootViewController());
    ASSERT_NE(nav, nullptr);
    // The bar is hidden exactly when more than one screen is open, e.g. two screens for
    // kHomeAndShell7 and one for kHome.
    EXPECT_EQ(nav->isNavigationBarHidden(), c.screens.size() > 1);
    ASSERT_TRUE(navigator().lastOpen());
    EXPECT_EQ(navigator().lastOpen()->url, c.screens.back());
    // Multi-forum launches open without animation; the branded road below expects animation.
    EXPECT_FALSE(navigator().lastOpen()->animated);
    // True only in the rows where a stored forum named by the notification was opened.
    EXPECT_EQ(cq::ColloquoApplication::application().overrideRestore(), c.overrideRestore);

    auto& push = kit::PushRegistration::shared();
    EXPECT_EQ(push.registrationCount(), c.simulator ? 0 : 1);
    if (!c.simulator) {
        // A device build registers once, with type mask 7, and records one Launched event carrying
        // no forum name.
        EXPECT_EQ(push.lastTypeMask(), 7u);
        ASSERT_EQ(ratingEvents.size(), 1u);
        EXPECT_EQ(ratingEvents[0].event, RatingEvent::Launched);
        EXPECT_TRUE(ratingEvents[0].forumName.isAbsent());
    } else {
        EXPECT_TRUE(ratingEvents.empty());
    }
}

// Fields in order: name, simulator, f, restoreSession, savedShells, historyAfter, screens,
// overrideRestore. Example: in "RestoringKeepsOnlyTheFirstForumShell", restore is on and the stack
// is saved, so the junk entry, the thread screen and shell 8 are dropped, leaving home and
// forumTabBar/7. In "AStoredForumGivenAsTextWinsOverTheSavedStack", the text "5" reads as forum 5,
// and the stack becomes home plus forum 5 despite restore. Ids like "5abc", " 5" and 5.5 are
// ignored; with restore off and a saved stack, the stack is left whole.
INSTANTIATE_TEST_SUITE_P(Roads, MultiForumLaunch,
    ::testing::Values(
        MultiForumCase { "WithoutRestoreTheLauncherOpensAndTheStackStays", false, {}, false, true,
            kSeveralShellsURLs, kHome, false },
        MultiForumCase { "RestoringAnEmptyStackShowsTheLauncher", false, {}, true, false, kHome, kHome, false },
        MultiForumCase { "RestoringKeepsOnlyTheFirstForumShell", false, {}, true, true,
            kHomeAndShell7, kHomeAndShell7, false },
        MultiForumCase { "AStoredForumOpensAboveTheLauncherWithoutRestore", false, 5, false, true,
            kHomeAndForum5, kHomeAndForum5, true },
        MultiForumCase { "AStoredForumGivenAsTextWinsOverTheSavedStack", false, "5", true, true,
            kHomeAndForum5, kHomeAndForum5, true },
        MultiForumCase { "AnUnknownForumIsIgnored", false, 99, true, true, kHomeAndShell7, kHomeAndShell7, false },
        MultiForumCase { "AForumRowWithoutAddressIsIgnored", false, 6, false, false, {}, kHome, false },
        MultiForumCase { "AForumIdWithTrailingTextIsIgnored", false, "5abc", false, true,
            kSeveralShellsURLs, kHome, false },
        MultiForumCase { "AForumIdWithLeadingBlankIsIgnored", false, " 5", true, false, kHome, kHome, false },
        MultiForumCase { "AFractionalForumIdIsIgnored", false, 5.5, false, false, {}, kHome, false },
        MultiForumCase { "ASimulatorBuildOpensTheForumWithoutPushOrRating", true, 5, false, false,
            kHomeAndForum5, kHomeAndForum5, true },
        MultiForumCase { "ASimulatorBuildRestoresWithoutPushOrRating", true, {}, true, true,
            kHomeAndShell7, kHomeAndShell7, false }),
    [](const auto& info) { return std::string(info.param.name); });

// One branded launch. storedRow seeds a row for the branded forum with storedFavs, and favsAfter
// is that row's expected favourites string after launch.
struct BrandedCase {
    const char* name;
    bool storedRow;
    std::optional<std::string> storedFavs;
    bool simulator;
    // A launch notification naming another stored forum, which this edition ignores.
    bool notification;
    std::string favsAfter;

    friend void PrintTo(const BrandedCase& c, std::ostream* os) { *os << c.name; }
};

class BrandedLaunch : public LaunchFixture, public ::testing::WithParamInterface<BrandedCase> { };

TEST_P(BrandedLaunch, StoresTheForumRowAndOpensItsShell)
{
    const auto& c = GetParam();
    useEdition(true, c.simulator);
    const auto& settings = cq::BuildSettings::current();
    // The branded forum id comes from the build settings as text; atoi turns it into the row key
    // used below.
    int forumID = std::atoi(settings.brandedForumID.c_str());
    if (c.storedRow) {
        ASSERT_TRUE(hub().cacheForumInfo(forumID, "Old name", "https://old.example", c.storedFavs, std::nullopt));
    }
    ASSERT_TRUE(hub().cacheForumInfo(5, "Five", "https://five.example", std::nullopt, std::nullopt));
    // A saved stack is seeded, yet it is expected unchanged afterwards: the branded launch neither
    // restores nor rewrites it.
    defaults().setObject(kit::Navigator::kHistoryKey, json(kSeveralShells));

    launch(c.notification ? notificationNaming(5) : kit::Value::object());

    auto row = hub().getForumInfoForForumID(forumID);
    // Name and address are overwritten from the build settings whatever the stored row held ("Old
    // name"). Stored favourites are kept, and only a missing value becomes "-1".
    EXPECT_EQ(row["name"], kit::Value("Slatewise"));
    EXPECT_EQ(row["forumURL"], kit::Value(settings.brandedForumURL));
    EXPECT_EQ(row["favs"], kit::Value(c.favsAfter));

    std::string shell = "lk://forumTabBar/" + std::to_string(forumID);
    // The branded forum's shell is the only screen, opened with animation.
    EXPECT_EQ(stackURLs(), std::vector<std::string> { shell });
    ASSERT_TRUE(navigator().lastOpen());
    EXPECT_EQ(navigator().lastOpen()->url, shell);
    EXPECT_TRUE(navigator().lastOpen()->animated);
    EXPECT_EQ(historyURLs(savedHistory()), kSeveralShellsURLs);

    EXPECT_EQ(kit::PushRegistration::shared().registrationCount(), c.simulator ? 0 : 1);
    // Unlike the multi-forum simulator rows, the branded edition records Launched even on a
    // simulator, with the forum name and the build's app ID.
    ASSERT_EQ(ratingEvents.size(), 1u);
    EXPECT_EQ(ratingEvents[0].event, RatingEvent::Launched);
    EXPECT_EQ(ratingEvents[0].forumName, kit::Value("Slatewise"));
    EXPECT_EQ(ratingEvents[0].appID, kit::Value(settings.brandedAppID));
}

// Fields: name, storedRow, storedFavs, simulator, notification, favsAfter. A first launch or a
// stored row without favourites gets "-1", and "12,-1,7" or "3" stay verbatim. A notification
// naming forum 5 still opens the branded shell.
INSTANTIATE_TEST_SUITE_P(Roads, BrandedLaunch,
    ::testing::Values(
        BrandedCase { "AFirstLaunchCreatesTheRowWithTheForumAsFavourite", false, std::nullopt, false, false, "-1" },
        BrandedCase { "AStoredRowKeepsItsFavourites", true, "12,-1,7", false, false, "12,-1,7" },
        BrandedCase { "AStoredRowWithoutFavouritesGetsTheForum", true, std::nullopt, false, false, "-1" },
        BrandedCase { "ASimulatorBuildRegistersNoPushButCountsTheLaunch", false, std::nullopt, true, false, "-1" },
        BrandedCase { "ALaunchNotificationDoesNotChangeTheRoad", true, "3", false, true, "3" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchFixture, ABrandedForumIdThatIsNotANumberOpensNothing)
{
    const char* old = std::getenv("CQ_BRANDED_FORUM_ID");
    // The variable's previous value is copied so it can be put back at the end.
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("CQ_BRANDED_FORUM_ID", "12abc", 1);
    // The build settings are reset after the variable changes and before the edition is chosen.
    cq::BuildSettings::reset();
    useEdition(true);

    launch();

    // "12abc" is not read as 12: no row for forum 12 is stored and no root screen is set.
    EXPECT_TRUE(hub().getForumInfoForForumID(12).isAbsent());
    EXPECT_EQ(window().rootViewController(), nullptr);
    // Restores the previous value, or removes the variable, so later tests see the environment as
    // before.
    if (saved)
        ::setenv("CQ_BRANDED_FORUM_ID", saved->c_str(), 1);
    else
        ::unsetenv("CQ_BRANDED_FORUM_ID");
}

// An edition whose options hide Copy Link (with a value that reads as false)
// and turn session restoring on by default.
void restoringEditionMenuInit()
{
    kit::Value overrides = kit::Value::object();
    overrides.set("CQ_RESTORE_SESSION", true);
    kit::Value options = kit::Value::object();
    // The test below still expects hideCopyLink true, so a present option hides Copy Link whatever
    // its text.
    options.set("CQ_HIDE_COPY_LINK", "0");
    // Nested overrides replace preference defaults; restore on here gives pRestoreSession true and
    // Top persistence in the test below.
    options.set("CQ_DEFAULT_PREFERENCE_OVERRIDE", overrides);
    cq::ColloquoApplication::application().setOptions(options);
}

TEST_F(LaunchFixture, TheLaunchWaitsASecondAndSetsUpTheNavigatorFromTheOptions)
{
    useEdition(false);
    // The launch runs this callback, so the options are in place before the navigator is set up.
    cq::Branding::setCurrent({ &restoringEditionMenuInit, nullptr });
    const char* picture = "https://forum.example/old.png";
    // Stored before launch so the assertion below shows the launch clears it.
    kit::ImageCache::shared().storeData(kit::Bytes { 1, 2, 3 }, picture);
    ASSERT_TRUE(kit::ImageCache::shared().dataForURL(picture));
    double before = clock().now();

    launch();

    // launch() lets the fixture's clock run through the launch wait, which takes exactly one
    // second.
    EXPECT_DOUBLE_EQ(clock().now() - before, 1.0);
    // Pictures start afresh, disk copies included, and any size may load.
    EXPECT_FALSE(kit::ImageCache::shared().dataForURL(picture));
    EXPECT_EQ(kit::ImageLoader::shared()->maxContentLength(), 0u);
    EXPECT_FALSE(navigator().supportsShakeToReload());
    EXPECT_TRUE(navigator().hideCopyLink());
    EXPECT_TRUE(hub().pRestoreSession());
    // Top persistence goes with restoring on; without options the mode is None.
    EXPECT_EQ(navigator().persistenceMode(), kit::NavigatorPersistence::Top);
}

// The launch screen's moment is a timer: the loop goes on meanwhile (a
// signal, a key or a redraw is taken at once), and the forum opens after it.
TEST_F(LaunchFixture, TheLaunchWaitsOnTheLoopWithoutBlockingIt)
{
    useEdition(true);
    auto& application = cq::ColloquoApplication::application();
    application.setRoutes(routesWithStandIns());
    application.setRatingHook([](RatingEvent, const kit::Value&, const kit::Value&) { });
    delegate = std::make_shared<cq::ColloquoDelegate>();
    const double before = clock().now();
    // Returns at once; the screen only comes once the wait's timer fires.
    ASSERT_TRUE(delegate->didFinishLaunchingWithOptions(kit::Value::object()));
    bool ran = false;
    kit::RunLoop::main().post([&] { ran = true; });
    // Runs posted work without moving the clock, so the timer stays pending.
    runUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_DOUBLE_EQ(clock().now(), before);
    EXPECT_FALSE(window().rootViewController());
    // A tenth of a second short of kLaunchWait nothing is shown; the last 0.1 fires the timer.
    advance(cq::ColloquoApplication::kLaunchWait - 0.1);
    EXPECT_FALSE(window().rootViewController());
    advance(0.1);
    EXPECT_TRUE(window().rootViewController()) << describeScreens();
}

TEST_F(LaunchFixture, WithoutOptionsCopyLinkStaysAndNothingIsSaved)
{
    useEdition(false);

    launch();

    EXPECT_FALSE(navigator().hideCopyLink());
    EXPECT_EQ(navigator().persistenceMode(), kit::NavigatorPersistence::None);
    // Without a publisher id the ad service is never started.
    EXPECT_FALSE(kit::JumpTapService::shared().isStarted());
}

void jumpTapEditionMenuInit()
{
    kit::Value options = kit::Value::object();
    // The publisher id is the only option set; the test expects it to start and enable the service
    // with that id.
    options.set("CQ_JUMPTAP_PUBLISHER_ID", "pa_slatewise");
    cq::ColloquoApplication::application().setOptions(options);
}

TEST_F(LaunchFixture, WithItsPublisherIdTheLaunchStartsTheJumpTapAdService)
{
    useEdition(false);
    cq::Branding::setCurrent({ &jumpTapEditionMenuInit, nullptr });

    launch();

    EXPECT_TRUE(kit::JumpTapService::shared().isStarted());
    EXPECT_TRUE(kit::JumpTapService::shared().isEnabled());
    EXPECT_EQ(kit::JumpTapService::shared().publisherId(), "pa_slatewise");
}

TEST_F(LaunchFixture, OnlyTheMultiForumEditionMakesASocialSession)
{
    useEdition(false);
    launch();
    ASSERT_TRUE(hub().facebook());
    // The session's application ID comes from the build settings; the branded test below expects
    // no session at all.
    EXPECT_EQ(hub().facebook()->applicationID(), cq::BuildSettings::current().facebookAppID);
}

TEST_F(LaunchFixture, TheBrandedEditionMakesNoSocialSession)
{
    useEdition(true);
    launch();
    EXPECT_FALSE(hub().facebook());
}

}
}
