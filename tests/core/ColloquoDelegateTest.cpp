/*
 * Checks ColloquoDelegate's handling of platform events after a launch through LaunchFixture. It
 * covers push registration failure and success, incoming addresses passed to the social session,
 * cookie saving on leaving the foreground, and re-reading preferences on return. Tests launch,
 * then call the delegate the fixture holds or post events to it. One test restarts the process to
 * check what the install remembers between starts.
 */
#include "LaunchFixture.h"

#include "core/BuildSettings.h"
#include "kit/base/NotificationCenter.h"
#include "kit/ui/Application.h"
#include "kit/net/CookieJar.h"
#include "kit/net/HttpClient.h"
#include "kit/services/PushRegistration.h"
#include "kit/services/SocialSession.h"
#include "kit/ui/AlertView.h"

#include <functional>

namespace cqtest {
namespace {

using ColloquoDelegateTest = LaunchFixture;

TEST_F(ColloquoDelegateTest, AFailedPushRegistrationAlertsAtTheFirstStartOnlyAndThenLogs)
{
    // The expected text joins a fixed sentence, ending in two blanks, with the registration
    // service's own unavailability description.
    const std::string message = std::string("Colloquo was not able to register with Apple push notification service.  Please try again later. ")
        + kit::PushRegistration::unavailableDescription();
    useEdition(false);
    launch();
    runUntilIdle();

    auto alert = window().topAlert();
    ASSERT_TRUE(alert) << describeScreens();
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), message);
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string> { "OK" });
    // The alert must be dismissable with its only button before the restart.
    EXPECT_TRUE(pressAlertButton("OK"));

    // The second start of the same install.
    delegate.reset();
    // The delegate is dropped first, then the process restart keeps the install's stored state, so
    // the second launch knows an alert was already shown.
    restartProcess();
    // The log size before the second launch makes the search below look only at text written by
    // it.
    const auto logged = log().size();
    useEdition(false);
    launch();
    runUntilIdle();

    EXPECT_FALSE(window().topAlert()) << describeScreens();
    EXPECT_NE(log().find(message, logged), std::string::npos) << log();
}

TEST_F(ColloquoDelegateTest, ADeviceTokenReachesTheHubWithoutAnAlert)
{
    useEdition(true);
    kit::Bytes token { 0x01, 0x02, 0xfe };
    kit::PushRegistration::shared().injectToken(token);
    launch();
    runUntilIdle();

    // The injected bytes reach the hub unchanged, with no alert shown.
    EXPECT_EQ(hub().deviceToken(), token);
    EXPECT_FALSE(window().topAlert());
}

TEST_F(ColloquoDelegateTest, TheSocialSignInReturnReachesTheSession)
{
    useEdition(false);
    launch();
    std::string ret = "fb" + cq::BuildSettings::current().facebookAppID + "://authorize#access_token=abc";

    // Both addresses reach the session, which counts two, but only the sign-in return is answered
    // true.
    EXPECT_TRUE(delegate->handleOpenURL(ret));
    EXPECT_FALSE(delegate->handleOpenURL("https://elsewhere.example/"));
    EXPECT_EQ(hub().facebook()->handledURLs().size(), 2u);
}

TEST_F(ColloquoDelegateTest, WithoutASocialSessionNoAddressIsHandled)
{
    useEdition(true);
    launch();
    // The branded edition has no social session, so any address is answered false.
    EXPECT_FALSE(delegate->handleOpenURL("fb1://authorize"));
}

TEST_F(ColloquoDelegateTest, LeavingTheForegroundSavesTheCookies)
{
    // Both events run the same check in turn; each adds a cookie named after its event, so the
    // second check cannot pass on the first cookie.
    const std::vector<std::pair<const char*, std::function<void(cq::ColloquoDelegate&)>>> events {
        { "background", [](cq::ColloquoDelegate& d) { d.applicationDidEnterBackground(); } },
        { "termination", [](cq::ColloquoDelegate& d) { d.applicationWillTerminate(); } },
    };
    useEdition(false);
    launch();
    for (const auto& [name, event] : events) {
        SCOPED_TRACE(name);
        kit::Value cookie = kit::Value::object();
        cookie.set("Name", std::string("session-") + name);
        cookie.set("Value", "v");
        cookie.set("Domain", "forum.example");
        cookie.set("Path", "/");
        ASSERT_TRUE(kit::HttpClient::shared().cookieJar().addCookie(cookie));

        event(*delegate);

        // Cookies are archived under "cookies" in CQ_COOKIES and found by name.
        kit::Value archive = defaults().objectForKey("CQ_COOKIES");
        bool saved = false;
        for (const auto& stored : archive["cookies"].items())
            saved = saved || stored["Name"] == cookie["Name"];
        EXPECT_TRUE(saved) << archive.toJson();
    }
}

TEST_F(ColloquoDelegateTest, ReturningToTheForegroundRereadsThePreferencesAndTellsTheRatingPrompt)
{
    useEdition(true);
    launch();
    // The default before the change; the stored 25 must be read during the foreground call.
    ASSERT_EQ(hub().pPostsPerPage(), 15);
    defaults().setObject("CQ_POSTS_PER_PAGE", 25);
    // Cleared so only the event from the foreground call is counted.
    ratingEvents.clear();
    int heard = 0;
    // The observer checks order: preferences are re-read before the notification is posted.
    auto observer = kit::NotificationCenter::defaultCenter().addObserver(
        kit::Application::kWillEnterForegroundNotification, [&](const kit::Notification&) {
            // Screens that refresh themselves see the preferences already read.
            EXPECT_EQ(hub().pPostsPerPage(), 25);
            ++heard;
        });

    delegate->applicationWillEnterForeground();

    EXPECT_EQ(heard, 1);
    EXPECT_EQ(hub().pPostsPerPage(), 25);
    ASSERT_EQ(ratingEvents.size(), 1u);
    EXPECT_EQ(ratingEvents[0].event, RatingEvent::EnteredForeground);
    EXPECT_EQ(ratingEvents[0].forumName, kit::Value("Slatewise"));
}


}
}
