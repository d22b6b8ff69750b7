/*
 * Provides a screen-test fixture that launches an edition the way the platform does. useEdition
 * sets the branding globals. launch then installs the standard routes, with the home, forum and
 * thread screens swapped for StandInScreen. It also sends the rating prompt's events into
 * ratingEvents, creates the delegate, runs its launch callback and advances the clock by the
 * launch wait. Tests then inspect the root navigation stack through stackURLs, the navigator's
 * saved history in defaults, and the shared DataManager through hub.
 */
#pragma once

#include "support/ScreenTest.h"

#include "core/Branding.h"
#include "core/ColloquoApplication.h"
#include "core/ColloquoDelegate.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "editions/RouteTable.h"
#include "editions/colloquo/ColloquoBranding.h"
#include "editions/slatewise/SlatewiseBranding.h"
#include "kit/base/Json.h"
#include "kit/ui/NavigationController.h"

#include <memory>
#include <string>
#include <vector>

namespace cqtest {

// Stands in for a screen that is not under test (or not built yet): it
// keeps what its route handed it.
class StandInScreen : public kit::ViewController {
public:
    StandInScreen(std::string argument, kit::Value query)
        : argument(std::move(argument))
        , query(std::move(query))
    {
    }
    std::string typeName() const override { return "StandInScreen"; }

    // The text the route pattern captured and the route's query, kept so a test can check what the
    // launch passed to the screen.
    std::string argument;
    kit::Value query;
};

// Launches an edition through its delegate, with stand-in screens behind
// the routes the launch opens, and records the rating prompt's events.
class LaunchFixture : public ScreenTest {
protected:
    using RatingEvent = cq::ColloquoApplication::RatingEvent;

    void SetUp() override
    {
        ScreenTest::SetUp();
    }

    void TearDown() override
    {
        // Drops the delegate before the base teardown runs, so it is released while the base
        // fixture's state still exists.
        delegate.reset();
        ScreenTest::TearDown();
    }

    // Chooses the edition as its entry point would.
    void useEdition(bool branded, bool simulator = false)
    {
        // The edition flags are ints: 1 for set, 0 for clear.
        cq::cqIsBranded = branded ? 1 : 0;
        cq::cqIsSimulator = simulator ? 1 : 0;
        // A branded launch uses the slatewise branding; otherwise the colloquo branding.
        cq::Branding::setCurrent(branded ? cq::slatewise::branding() : cq::colloquo::branding());
    }

    static std::vector<cq::RouteTable::Entry> routesWithStandIns()
    {
        auto routes = cq::RouteTable::standard();
        // setFactory returns false when it cannot replace the factory; the test then fails and
        // reports the pattern.
        for (const char* pattern : { "lk://home", "lk://forumTabBar/(initWithForumID:)", "lk://threadTableView/(initWithThreadID:)" }) {
            EXPECT_TRUE(cq::RouteTable::setFactory(routes, pattern, [](const std::string& argument, const kit::Value& query) {
                return std::make_shared<StandInScreen>(argument, query);
            })) << pattern;
        }
        return routes;
    }

    // The platform's launch: the delegate's launch callback.
    void launch(const kit::Value& launchOptions = kit::Value::object())
    {
        auto& application = cq::ColloquoApplication::application();
        application.setRoutes(routesWithStandIns());
        application.setRatingHook([this](RatingEvent event, const kit::Value& forumName, const kit::Value& appID) {
            ratingEvents.push_back({ event, forumName, appID });
        });
        delegate = std::make_shared<cq::ColloquoDelegate>();
        // The launch callback must report success.
        EXPECT_TRUE(delegate->didFinishLaunchingWithOptions(launchOptions));
        // The launch screen's moment.
        advance(cq::ColloquoApplication::kLaunchWait);
    }

    // Builds launch options shaped as { kRemoteNotificationKey: { "f": forumID } }, as if the app
    // were opened from a remote notification about that forum.
    static kit::Value notificationNaming(const kit::Value& forumID)
    {
        kit::Value payload = kit::Value::object();
        payload.set("f", forumID);
        kit::Value options = kit::Value::object();
        options.set(cq::ColloquoApplication::kRemoteNotificationKey, payload);
        return options;
    }

    cq::DataManager& hub() { return cq::DataManager::sharedDataManager(); }

    // The URLs of the screens in the window's root navigation stack.
    std::vector<std::string> stackURLs()
    {
        std::vector<std::string> urls;
        // If the root view controller is not a navigation controller, the list comes back empty.
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(window().rootViewController());
        if (!nav)
            return urls;
        for (const auto& screen : nav->viewControllers())
            urls.push_back(navigator().URLForViewController(*screen));
        return urls;
    }

    kit::Value savedHistory() { return defaults().objectForKey(kit::Navigator::kHistoryKey); }

    // On a parse failure this records a failing expectation that shows the text, and returns an
    // empty kit::Value.
    static kit::Value json(std::string_view text)
    {
        auto value = kit::Json::parse(text);
        EXPECT_TRUE(value) << text;
        return value.value_or(kit::Value());
    }

    struct RecordedRatingEvent {
        RatingEvent event;
        kit::Value forumName;
        kit::Value appID;
    };
    std::vector<RecordedRatingEvent> ratingEvents;
    std::shared_ptr<cq::ColloquoDelegate> delegate;
};

}
