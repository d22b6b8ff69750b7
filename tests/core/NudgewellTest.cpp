/*
 * Tests the rating prompt that launches and foreground events feed. Uses are counted on the main
 * loop. The prompt is asked on the eleventh use once fourteen days have passed since the first,
 * and only when the network flags allow it and a store id is given. The fixture resets the shared
 * prompt around each test, fixes the manual clock and points the prompt's reachability and
 * wall-clock hooks at fixture state, so each test steers time and network itself. Case loops call
 * TearDown then SetUp so every case starts from a fresh shared instance.
 */
#include "support/ScreenTest.h"

#include "core/ColloquoApplication.h"
#include "core/Nudgewell.h"
#include "kit/base/Bundle.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"

#include <optional>
#include <string>
#include <vector>

namespace cqtest {
namespace {

using cq::Nudgewell;
using Flags = kit::Reachability::Flags;

// Seconds in a day: stored dates and advance() work in seconds, as the first-use date written as
// now minus 100 days shows.
constexpr double kDay = 86400;
// The store id given with every use; it appears inside kReviews, so a change here must be made
// there too.
constexpr const char* kAppId = "284910";
// The address the "Rate Slatewise" button opens under the fixture's default settings, which
// reviewURL(kAppId, false) must also produce.
const std::string kReviews = "itms-apps://apps.store.example/WebObjects/MZStore.woa/wa/viewContentsUserReviews"
                             "?id=284910&onlyLatestVersion=true&pageNumber=0&sortOrdering=1&type=Purple+Software";

// The prompt counts on the main loop, reads the wall clock from the
// manual clock and sees the network that the test sets.
class NudgewellTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Resetting before configure makes sharedInstance build a new prompt that receives this
        // fixture's hooks instead of keeping a previous test's.
        Nudgewell::resetShared();
        // A fixed start time, also used as `now` in the version test, so stored dates can be
        // compared exactly.
        clock().set(1.7e9);
        configure(Nudgewell::sharedInstance());
    }

    void TearDown() override
    {
        // The hooks capture `this`, so the shared prompt is dropped before the fixture that owns
        // `network` and the clock goes away.
        Nudgewell::resetShared();
        ScreenTest::TearDown();
    }

    void configure(const std::shared_ptr<Nudgewell>& prompt)
    {
        // The hook returns `network` as it is at each check, so a test can change it after SetUp;
        // nullopt stands for flags that cannot be read.
        prompt->setReachability([this] { return network; });
        prompt->setWallClock([this] { return clock().now(); });
    }

    // Launches of the branded program, each followed by the main loop's work.
    void use(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            // The arguments are the may-prompt flag, the forum name and the store id, in the same
            // order as appEnteredForeground takes them. The count is only written once the loop
            // runs.
            Nudgewell::appLaunched(true, "Slatewise", kAppId);
            runUntilIdle();
        }
    }

    // advance takes seconds, so passDays(0.1) moves the clock by 8640.
    void passDays(double days) { advance(days * kDay); }

    // Eleven uses, the last two weeks after the first: the prompt is due.
    void becomeDue()
    {
        // The first use records the first-use date; after fourteen days, ten more uses bring the
        // count to eleven.
        use();
        passDays(14);
        use(10);
    }

    std::shared_ptr<kit::AlertView> shownPrompt()
    {
        // An alert that is on top but hidden does not count as the prompt.
        auto alert = window().topAlert();
        return alert && alert->isVisible() ? alert : nullptr;
    }

    std::vector<std::shared_ptr<kit::AlertView>> shownAlerts() { return window().presentedOf<kit::AlertView>(); }

    // Counts the fake transport's recorded requests to the probe address. const_cast is needed
    // only because transport() is not const.
    std::size_t probes() const
    {
        std::size_t n = 0;
        for (const auto& request : const_cast<NudgewellTest*>(this)->transport().requests())
            n += request.url == Nudgewell::kProbeURL;
        return n;
    }

    // The fields, as the network cases name them, are reachable, connection required and cellular:
    // by default the network is reachable with no connection needed.
    std::optional<Flags> network = Flags { true, false, false };
};

TEST_F(NudgewellTest, TheEleventhUseTwoWeeksAfterTheFirstAsksForARating)
{
    use();
    passDays(14);
    use(9);
    EXPECT_EQ(defaults().integerForKey(Nudgewell::kUseCount), 10);
    EXPECT_FALSE(shownPrompt()) << "the tenth use does not ask";
    // No probe is sent before the prompt is due, so the network is only checked on a due use.
    EXPECT_EQ(probes(), 0u);

    use();
    auto alert = shownPrompt();
    ASSERT_TRUE(alert) << describeScreens();
    EXPECT_EQ(alert->title(), "Rate Slatewise");
    EXPECT_EQ(alert->message(),
        "Thanks for using Slatewise. If you enjoy using it, would you mind taking a moment to rate it? It won't take more "
        "than a minute. Tap \"No Thanks\" to disable this prompt for this version.");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string> { "No Thanks", "Rate Slatewise", "Remind Me Later" }));
    // Index 0 is "No Thanks", so cancelling the alert counts as declining.
    EXPECT_EQ(alert->cancelButtonIndex(), 0);

    // The network check's request goes out once and is never waited for.
    ASSERT_EQ(probes(), 1u);
    const auto& probe = transport().requests().back();
    EXPECT_EQ(probe.timeoutSeconds, Nudgewell::kProbeTimeoutSeconds);
    EXPECT_FALSE(probe.synchronous);
}

// The count of eleven is reached at once, so the date alone holds the prompt back: sixteen uses at
// 13.9 days do not ask, and the seventeenth at exactly 14 days does.
TEST_F(NudgewellTest, ElevenUsesWithinTwoWeeksWaitForTheFourteenthDay)
{
    use(11);
    passDays(13.9);
    use(5);
    EXPECT_FALSE(shownPrompt());

    passDays(0.1);
    use();
    EXPECT_TRUE(shownPrompt()) << describeScreens();
}

TEST_F(NudgewellTest, TheAnswerDecidesWhenTheNextPromptComes)
{
    struct Case {
        const char* button;
        const char* storedKey;
        std::vector<std::string> opened;
        // Days after the answer when the prompt may come again; none for never.
        std::optional<double> againAfterDays;
    };
    const std::vector<Case> cases {
        { "No Thanks", Nudgewell::kDeclinedToRate, {}, std::nullopt },
        { "Rate Slatewise", Nudgewell::kRatedCurrentVersion, { kReviews }, std::nullopt },
        { "Remind Me Later", Nudgewell::kReminderRequestDate, {}, 7.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Each case needs its own fresh prompt, clock and network.
        TearDown();
        SetUp();

        becomeDue();
        ASSERT_TRUE(shownPrompt()) << describeScreens();
        // The manual clock does not move while the button is pressed, so the stored reminder date
        // must equal this time exactly.
        double answeredAt = clock().now();
        ASSERT_TRUE(pressAlertButton(c.button));
        EXPECT_FALSE(defaults().objectForKey(c.storedKey).isNil());
        // Only the Rate answer opens an address, and only the reviews page.
        EXPECT_EQ(kit::Application::shared().openedURLs(), c.opened);
        if (std::string(c.storedKey) == Nudgewell::kReminderRequestDate) {
            EXPECT_EQ(defaults().doubleForKey(c.storedKey), answeredAt);
        }

        // At 6.9 days, even 20 more uses do not bring the prompt back for any answer.
        passDays(6.9);
        use(20);
        EXPECT_FALSE(shownPrompt()) << "asked again within a week";

        // At exactly 7 days only "Remind Me Later" asks again. After 100 more days, declining and
        // rating still keep it away while the reminder keeps asking.
        passDays(0.1);
        use();
        EXPECT_EQ(static_cast<bool>(shownPrompt()), c.againAfterDays.has_value()) << describeScreens();
        passDays(100);
        use();
        EXPECT_EQ(static_cast<bool>(shownPrompt()), c.againAfterDays.has_value()) << describeScreens();
    }
}

TEST_F(NudgewellTest, ANewVersionStartsEveryCountAfresh)
{
    struct Case {
        const char* name;
        bool significant;
        double firstUse;
        long uses;
        long events;
    };
    // The same time as the fixture's clock, so the first-use date set by a use equals it.
    const double now = 1.7e9;
    // The version cases share one fixture, so each one rewrites every key before acting. A use
    // resets the counts and sets the first-use date to now with one use. A significant event
    // leaves the date at 0 and counts one event instead.
    for (const auto& c : { Case { "a use", false, now, 1, 0 }, Case { "a significant event", true, 0, 0, 1 } }) {
        SCOPED_TRACE(c.name);
        defaults().setObject(Nudgewell::kCurrentVersion, "an older version");
        defaults().setObject(Nudgewell::kFirstUseDate, now - 100 * kDay);
        defaults().setObject(Nudgewell::kUseCount, 50);
        defaults().setObject(Nudgewell::kSignificantEventCount, 7);
        defaults().setObject(Nudgewell::kRatedCurrentVersion, true);
        defaults().setObject(Nudgewell::kDeclinedToRate, true);
        defaults().setObject(Nudgewell::kReminderRequestDate, now - kDay);

        if (c.significant)
            Nudgewell::userDidSignificantEvent(true);
        else
            use();
        runUntilIdle();

        // The stored version becomes the bundle's, so the next call no longer sees a new version.
        EXPECT_EQ(defaults().stringForKey(Nudgewell::kCurrentVersion), kit::Bundle::main().bundleVersion());
        EXPECT_EQ(defaults().doubleForKey(Nudgewell::kFirstUseDate), c.firstUse);
        EXPECT_EQ(defaults().integerForKey(Nudgewell::kUseCount), c.uses);
        EXPECT_EQ(defaults().integerForKey(Nudgewell::kSignificantEventCount), c.events);
        EXPECT_FALSE(defaults().boolForKey(Nudgewell::kRatedCurrentVersion));
        EXPECT_FALSE(defaults().boolForKey(Nudgewell::kDeclinedToRate));
        EXPECT_EQ(defaults().doubleForKey(Nudgewell::kReminderRequestDate), 0.0);
    }
}

// With one use and 31 events over 30 days there is still no prompt: events never add to the use
// count or trigger a check.
TEST_F(NudgewellTest, SignificantEventsAreCountedButAskForNothing)
{
    use();
    for (int i = 0; i < 30; ++i)
        Nudgewell::userDidSignificantEvent(true);
    passDays(30);
    Nudgewell::userDidSignificantEvent(true);
    // Events are counted on the loop, as uses are.
    runUntilIdle();
    EXPECT_EQ(defaults().integerForKey(Nudgewell::kSignificantEventCount), 31);
    EXPECT_EQ(defaults().integerForKey(Nudgewell::kUseCount), 1);
    EXPECT_FALSE(shownPrompt());
}

TEST_F(NudgewellTest, WithoutANetworkTheUseIsCountedAndNothingIsAsked)
{
    struct Case {
        const char* name;
        std::optional<Flags> network;
        bool asks;
        std::size_t probes;
    };
    const std::vector<Case> cases {
        { "flags unreadable", std::nullopt, false, 0 },
        { "unreachable", Flags { false, false, false }, false, 1 },
        { "reachable only once a connection is made", Flags { true, true, false }, false, 1 },
        { "a cellular link", Flags { true, true, true }, true, 1 },
        { "unreachable although cellular", Flags { false, false, true }, false, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Set after SetUp, because SetUp leaves `network` at the default flags.
        network = c.network;

        becomeDue();
        // The use is counted whatever the network says.
        EXPECT_EQ(defaults().integerForKey(Nudgewell::kUseCount), 11);
        // Of the readable flags, only reachable and cellular asks when a connection is required;
        // unreadable flags send no probe and log an error instead.
        EXPECT_EQ(static_cast<bool>(shownPrompt()), c.asks);
        EXPECT_EQ(probes(), c.probes);
        if (!c.network) {
            EXPECT_NE(log().find("Error. Could not recover network reachability flags"), std::string::npos);
        }
    }
}

TEST_F(NudgewellTest, OnlyAUseThatMayPromptAndHasAStoreIdAsks)
{
    struct Case {
        const char* name;
        bool mayPrompt;
        std::optional<std::string> forumName;
        std::optional<std::string> appId;
        std::optional<std::string> title;
    };
    const std::vector<Case> cases {
        { "may not prompt", false, "Slatewise", kAppId, std::nullopt },
        // The multi-forum edition has no store id: a "Rate" button would have nowhere to go.
        { "no store id", true, std::nullopt, std::nullopt, std::nullopt },
        { "an empty store id", true, "Slatewise", "", std::nullopt },
        { "no forum name", true, std::nullopt, kAppId, "Rate " + kit::Bundle::main().displayName() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();

        use();
        passDays(14);
        use(9);
        // The eleventh use comes as a foreground event carrying the case's flag, name and id.
        Nudgewell::appEnteredForeground(c.mayPrompt, c.forumName, c.appId);
        runUntilIdle();

        EXPECT_EQ(defaults().integerForKey(Nudgewell::kUseCount), 11);
        auto alert = shownPrompt();
        // With no forum name the title falls back to the bundle's display name; in every other
        // case no alert is shown.
        EXPECT_EQ(alert ? std::optional(alert->title()) : std::nullopt, c.title);
        // A probe goes out only in the case that asks.
        EXPECT_EQ(probes(), c.title ? 1u : 0u);
    }
}

TEST_F(NudgewellTest, UsesThatAreDueTogetherShowOneAlert)
{
    becomeDue();
    auto first = shownPrompt();
    ASSERT_TRUE(first);
    use();
    // Three more due uses while the first alert is open: 11 + 3 gives 14 uses.
    Nudgewell::appLaunched(true, "Slatewise", kAppId);
    Nudgewell::appEnteredForeground(true, "Slatewise", kAppId);
    runUntilIdle();
    // A second alert would replace the first one that the user is reading.
    EXPECT_EQ(shownPrompt(), first);
    EXPECT_EQ(shownAlerts().size(), 1u) << describeScreens();
    EXPECT_EQ(defaults().integerForKey(Nudgewell::kUseCount), 14);

    // Decided before the answer, shown after it: the answer wins.
    Nudgewell::appLaunched(true, "Slatewise", kAppId);
    ASSERT_TRUE(pressAlertButton("No Thanks"));
    // The queued launch is handled here, after "No Thanks" has been stored.
    runUntilIdle();
    EXPECT_FALSE(shownPrompt());
}

TEST_F(NudgewellTest, RatingCountsOnlyWhenTheStorePageOpened)
{
    // The opener reports failure, so the store page never opens.
    kit::Application::shared().setURLOpener([](const std::string&) { return false; });
    becomeDue();
    ASSERT_TRUE(pressAlertButton("Rate Slatewise"));
    EXPECT_TRUE(defaults().objectForKey(Nudgewell::kRatedCurrentVersion).isNil());
    // Clears the custom opener so later tests do not inherit the failing one.
    kit::Application::shared().setURLOpener(nullptr);
}

TEST_F(NudgewellTest, TheStoreIdIsEscapedIntoEitherReviewAddress)
{
    EXPECT_EQ(Nudgewell::reviewURL(kAppId, false), kReviews);
    EXPECT_EQ(Nudgewell::reviewURL(kAppId, true), "itms-apps://apps.store.example/WebObjects/MZStore.woa/wa/viewSoftware?id=284910");
    // Characters that would end or split the id parameter, such as &, = and #, are
    // percent-escaped.
    EXPECT_EQ(Nudgewell::reviewURL("1&type=x#y", true),
        "itms-apps://apps.store.example/WebObjects/MZStore.woa/wa/viewSoftware?id=1%26type%3Dx%23y");

    // With tablet support off, the Rate button opens the single-app page built with true.
    Nudgewell::sharedInstance()->setSupportsTablet(false);
    becomeDue();
    ASSERT_TRUE(pressAlertButton("Rate Slatewise"));
    EXPECT_EQ(kit::Application::shared().openedURLs(), std::vector<std::string> { Nudgewell::reviewURL(kAppId, true) });
}

TEST_F(NudgewellTest, TheApplicationSendsItsEventsWithTheBrandedNameAndStoreId)
{
    auto& application = cq::ColloquoApplication::application();
    kit::Value options = kit::Value::object();
    options.set("CQ_BRANDED_FORUM_NAME", "Slatewise");
    // The store id is given as a number and read back as the string "284910".
    options.set("CQ_BRANDED_APP_ID", 284910);
    application.setOptions(options);

    application.willEnterForeground();
    auto prompt = Nudgewell::sharedInstance();
    EXPECT_EQ(prompt->forumName(), std::optional<std::string>("Slatewise"));
    EXPECT_EQ(prompt->appId(), std::optional<std::string>("284910"));
    // Counted on the loop, once the event has returned.
    EXPECT_EQ(defaults().integerForKey(Nudgewell::kUseCount), 0);
    runUntilIdle();
    EXPECT_EQ(defaults().integerForKey(Nudgewell::kUseCount), 1);
}

}
}
