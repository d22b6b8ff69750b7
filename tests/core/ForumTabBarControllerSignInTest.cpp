#include "ShellFixture.h"

#include "core/SignInRetryViewController.h"
#include "kit/base/Bundle.h"
#include "kit/base/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The message expected when a sign-in with saved credentials is not confirmed as authenticated;
// the double space is part of the expected text.
const char* const kIncorrectLogin =
    "The saved login and password are incorrect.  Colloquo is unable to automatically log you in.";

class ForumShellSignInTest : public ShellFixture { };

// ---- Forum id forms ------------------------------------------------------

TEST(ForumShellForumID, TheForumIDFormsReadAsForumAndSubForum)
{
    using Form = cq::ForumTabBarController::ForumIDForm;
    struct Case {
        const char* text;
        std::optional<std::pair<int, int>> expected;
    };
    // The text before the first '-' must be a whole non-negative decimal that fits an int, or
    // nothing is parsed; a sub-forum that is missing, negative or not numeric gives jumpToForum 0,
    // e.g. '12--1' gives 12 and 0, and only the part up to a second '-' counts, so '12-34-56'
    // gives 12 and 34.
    const Case cases[] = {
        { "12", std::pair { 12, 0 } },
        { "12-34", std::pair { 12, 34 } },
        { "12--1", std::pair { 12, 0 } },
        { "12-", std::pair { 12, 0 } },
        { "12-34-56", std::pair { 12, 34 } },
        { "12-x9", std::pair { 12, 0 } },
        { "", std::nullopt },
        { "-3", std::nullopt },
        { "abc", std::nullopt },
        { "12 ", std::nullopt },
        { "1e3", std::nullopt },
        { "99999999999", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<Form> form = cq::ForumTabBarController::parseForumID(c.text);
        // Checking presence first means expected is dereferenced only when both sides hold a
        // value.
        ASSERT_EQ(form.has_value(), c.expected.has_value());
        if (form) {
            EXPECT_EQ(form->forumID, c.expected->first);
            EXPECT_EQ(form->jumpToForum, c.expected->second);
        }
    }
}

TEST_F(ForumShellSignInTest, OpeningTheShellMakesItsForumTheOpenOneAndChecksIn)
{
    // An image is cached beforehand so the test can show that opening a forum drops entries left
    // from earlier use.
    kit::ImageCache::shared().storeData(kit::Bytes { 1, 2, 3 }, "https://old.example.com/a.png");
    transport().replyToCommand("p",
        cqtest::FakeReply::json(R"({"success":true,"data":{"vigsubid":"sub-7","vigapi":"key-9"}})"));
    replyToLogin(R"({"success":true,"data":{}})");

    // '12-34' opens forum 12 and asks the shell to jump to sub-forum 34.
    auto shell = openShell("lk://forumTabBar/12-34");
    ASSERT_NE(shell, nullptr);

    EXPECT_EQ(hub().currentForumID(), 12);
    EXPECT_EQ(shell->jumpToForum(), 34);
    auto checkIns = transport().requestsFor("p");
    ASSERT_EQ(checkIns.size(), 1u);
    EXPECT_EQ(checkIns[0].url, cq::BuildSettings::current().centralRequestURL());
    // The check-in goes to the central request URL, not the forum's, and names the forum being
    // opened.
    EXPECT_EQ(checkIns[0].field("forumid"), "12");
    // vigsubid and vigapi from the check-in reply's data are stored on the hub.
    EXPECT_EQ(hub().viglinkSubID(), "sub-7");
    EXPECT_EQ(hub().viglinkAPIKey(), "key-9");
    EXPECT_FALSE(kit::ImageCache::shared().dataForURL("https://old.example.com/a.png"));
}

TEST_F(ForumShellSignInTest, AMalformedForumIDOpensNothing)
{
    // A forum id that fails to parse opens no shell, sends no request and leaves no forum current.
    EXPECT_EQ(navigator().open("lk://forumTabBar/12abc"), nullptr);
    EXPECT_TRUE(transport().requests().empty());
    EXPECT_FALSE(hub().currentForumID());
}

// ---- Sign-in fields ----------------------------------------------------------

struct FieldsCase {
    // Each row gives the edition, whether a login pair, a push device token or a push account is
    // set up, the exact ordered field list of the login request and the overlay text while that
    // request is pending.
    const char* name;
    bool branded;
    bool credentials;
    bool deviceToken;
    bool pushAccount;
    std::vector<std::string> keys;
    const char* hudText;
};

class ForumShellSignInFields : public ShellFixture, public ::testing::WithParamInterface<FieldsCase> { };

TEST_P(ForumShellSignInFields, TheSignInCarriesTheFieldsOfItsEditionAndPush)
{
    const auto& c = GetParam();
    cq::cqIsBranded = c.branded ? 1 : 0;
    // Holding keeps the login pending, so the overlay is still shown when the test checks it.
    transport().setHolding(true);
    if (c.credentials)
        saveCredentials();
    if (c.pushAccount) {
        // The push account must be saved before startPush for the start to have credentials.
        ASSERT_TRUE(hub().savePushCredentials("pushy", "pw"));
        hub().startPush();
    }
    if (c.deviceToken)
        hub().initPushWithToken(kit::Bytes { 0xde, 0xad, 0xbe, 0xef });

    auto shell = openShell();
    ASSERT_NE(shell, nullptr);

    auto logins = transport().requestsFor("login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].url, "https://forum.example.com/colloquo/request.php");
    EXPECT_EQ(logins[0].keys(), c.keys);
    if (c.credentials) {
        EXPECT_EQ(logins[0].field("username"), "ann");
        EXPECT_EQ(logins[0].field("password"), "secret");
    }
    if (c.deviceToken && c.branded && c.credentials) {
        // The token bytes go out as lowercase hex between angle brackets, and cq_b = 1 goes with
        // it.
        EXPECT_EQ(logins[0].field("token"), "<deadbeef>");
        EXPECT_EQ(logins[0].field("cq_b"), "1");
    }
    // In this table, cq_username (the push account's name) is sent only by the multi-forum edition
    // with saved credentials and a push account.
    if (c.pushAccount && !c.branded && c.credentials) {
        EXPECT_EQ(logins[0].field("cq_username"), "pushy");
    }
    EXPECT_TRUE(shell->hud()->isShown());
    EXPECT_EQ(shell->hud()->text(), c.hudText);
}

// Field lists in the order the login request carries them; cqp, cqv and cmd head every list, and a
// guest sends nothing else.
const std::vector<std::string> kGuest { "cqp", "cqv", "cmd" };
const std::vector<std::string> kStored { "cqp", "cqv", "cmd", "username", "password" };
const std::vector<std::string> kStoredBrandedPush { "cqp", "cqv", "cmd", "username", "password", "token", "cq_b" };
const std::vector<std::string> kStoredMultiPush { "cqp", "cqv", "cmd", "username", "password", "cq_username" };

// The name generator gives readable instance names such as
// Table/ForumShellSignInFields.TheSignInCarriesTheFieldsOfItsEditionAndPush/BrandedGuestWithToken.
INSTANTIATE_TEST_SUITE_P(Table, ForumShellSignInFields,
    ::testing::Values(
        FieldsCase { "BrandedGuestWithToken", true, false, true, false, kGuest, "Loading..." },
        FieldsCase { "BrandedStoredWithoutToken", true, true, false, false, kStored, "Logging in..." },
        FieldsCase { "BrandedStoredWithToken", true, true, true, false, kStoredBrandedPush, "Logging in..." },
        FieldsCase { "BrandedStoredWithPushAccountNoToken", true, true, false, true, kStored, "Logging in..." },
        FieldsCase { "MultiGuestWithPushAccount", false, false, false, true, kGuest, "Loading..." },
        FieldsCase { "MultiStoredWithoutPush", false, true, false, false, kStored, "Logging in..." },
        FieldsCase { "MultiStoredWithTokenOnly", false, true, true, false, kStored, "Logging in..." },
        FieldsCase { "MultiStoredWithPushAccount", false, true, false, true, kStoredMultiPush, "Logging in..." }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ForumShellSignInTest, CredentialsSavedForAnotherHostAreNotSent)
{
    saveCredentials();
    // Moving kForumID's cached URL to another host makes the saved pair no longer apply, so the
    // login goes out with guest fields only.
    ASSERT_TRUE(hub().cacheForumInfo(kForumID, "Forum", "https://elsewhere.example.net", std::nullopt, std::nullopt));
    transport().setHolding(true);

    openShell();

    auto logins = transport().requestsFor("login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].keys(), kGuest);
}

TEST_F(ForumShellSignInTest, TheBrandedShellSignsInAtItsFirstAppearanceTheMultiForumOneAtOnce)
{
    transport().setHolding(true);
    // Without being shown, the branded shell sends its check-in during init but no login; it waits
    // until it first appears.
    auto branded = cq::ForumTabBarController::initWithForumID("12", {});
    runUntilIdle();
    EXPECT_TRUE(transport().requestsFor("login").empty());
    EXPECT_EQ(transport().requestsFor("p").size(), 1u);

    cq::cqIsBranded = 0;
    // With cqIsBranded at 0, init alone sends the login.
    auto multi = cq::ForumTabBarController::initWithForumID("12", {});
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("login").size(), 1u);
}

// ---- Replies -------------------------------------------------------------------

struct ReplyCase {
    // credentialsKept is checked only together with credentials, because nothing is kept when
    // nothing was saved; tabBuilds counts tab-bar builds and modalLogin says whether the
    // members-only login form is up.
    const char* name;
    bool credentials;
    std::optional<std::string> body; // none: the connection fails
    const char* alertTitle;          // nullptr: no alert
    const char* alertMessage;        // nullptr: not checked
    bool credentialsKept;
    bool loggedIn;
    int tabBuilds;
    bool modalLogin;
};

class ForumShellReplies : public ShellFixture, public ::testing::WithParamInterface<ReplyCase> { };

TEST_P(ForumShellReplies, EachSignInReplyEndsAsItsRowSays)
{
    const auto& c = GetParam();
    cq::cqIsBranded = 0;
    if (c.credentials)
        saveCredentials();
    if (c.body)
        transport().replyToCommand("login", cqtest::FakeReply::text(*c.body, "application/json"));
    else
        transport().replyToCommand("login", cqtest::FakeReply::connectionFailure("The network is down."));

    auto shell = openShell();
    ASSERT_NE(shell, nullptr);

    EXPECT_FALSE(shell->hud()->isShown());
    EXPECT_EQ(credentialsKept(), c.credentials && c.credentialsKept);
    EXPECT_EQ(hub().loggedIn(), c.loggedIn);
    EXPECT_EQ(shell->tabBuildCount(), c.tabBuilds);
    EXPECT_EQ(shell->requiresLogin(), c.modalLogin);
    // The modal login is the only modal any row expects, so the count is 1 exactly when modalLogin
    // is set.
    EXPECT_EQ(window().modalViewControllers().size(), c.modalLogin ? 1u : 0u);

    auto alert = window().topAlert();
    if (!c.alertTitle) {
        EXPECT_EQ(alert, nullptr) << describeScreens();
        // Without an alert, the shell is either on screen with its tabs or covered by the modal
        // login.
        if (!c.modalLogin) {
            EXPECT_EQ(visibleScreen()->tabBarController(), shell);
        }
        return;
    }
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), c.alertTitle);
    if (c.alertMessage) {
        EXPECT_EQ(alert->message(), c.alertMessage);
    }

    // The shell stays until the alert goes, then leaves to the home launcher.
    EXPECT_NE(visibleStandInURL(), "lk://home");
    ASSERT_TRUE(pressAlertButton("OK"));
    runUntilIdle();
    EXPECT_EQ(visibleStandInURL(), "lk://home");
}

INSTANTIATE_TEST_SUITE_P(Table, ForumShellReplies,
    ::testing::Values(
        ReplyCase { "Unreadable", true, std::string("<html>Server busy</html>"), "Parse Error", nullptr, true, false, 0, false },
        ReplyCase { "BareValue", true, std::string("true"), "Parse Error", nullptr, true, false, 0, false },
        ReplyCase { "Failure", true, std::string(R"({"success":false,"message":"Board closed"})"), "Error",
            "Board closed", false, false, 0, false },
        ReplyCase { "GuestFailureRequiringAuthentication", false,
            std::string(R"({"success":false,"message":"Members only","requires_authentication":true})"), "Error",
            "Members only", true, false, 0, false },
        ReplyCase { "AuthenticatedFalse", true, std::string(R"({"success":true,"data":{"authenticated":false}})"),
            "Error", kIncorrectLogin, false, false, 0, false },
        ReplyCase { "AuthenticatedNotSaid", true, std::string(R"({"success":true,"data":{}})"), "Error",
            kIncorrectLogin, true, false, 0, false },
        ReplyCase { "SignedIn", true, std::string(R"({"success":true,"data":{"authenticated":true,"username":"ann"}})"),
            nullptr, nullptr, true, true, 1, false },
        ReplyCase { "Guest", false, std::string(R"({"success":true,"data":{}})"), nullptr, nullptr, true, false, 1, false },
        ReplyCase { "GuestRequiringAuthentication", false,
            std::string(R"({"success":true,"data":{"requires_authentication":true}})"), nullptr, nullptr, true, false,
            0, true },
        ReplyCase { "ConnectionFailure", true, std::nullopt, "Error", "Connection error: The network is down.", true,
            false, 0, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ForumShellSignInTest, ASignInWithoutPlatformOrVersionCountsAsVBulletin38AndVersion1_0)
{
    // The reply carries neither p nor v, so the hub falls back to platform vb38 and version 1.0,
    // and without authenticated the user is not signed in.
    replyToLogin(R"({"success":true,"data":{}})");
    openShell();
    EXPECT_EQ(hub().forumPlatform(), "vb38");
    EXPECT_EQ(hub().forumVersion(), "1.0");
    EXPECT_FALSE(hub().loggedIn());
}

TEST_F(ForumShellSignInTest, ASignedInReplyRecordsTheUserAndRegistersThePushToken)
{
    saveCredentials();
    hub().initPushWithToken(kit::Bytes { 1, 2, 3, 4 });
    // p and v give the platform and version; a signed-in reply with a device token set is followed
    // by one set_push_token request.
    replyToLogin(R"({"success":true,"data":{"authenticated":true,"username":"ann","p":"vb40","v":"1.8.0"}})");

    openShell();

    EXPECT_TRUE(hub().loggedIn());
    EXPECT_EQ(hub().loggedInUsername(), "ann");
    EXPECT_EQ(hub().forumPlatform(), "vb40");
    auto tokens = transport().requestsFor("set_push_token");
    ASSERT_EQ(tokens.size(), 1u);
    // Bytes 1,2,3,4 are rendered as <01020304>, the same hex form the login uses for the token.
    EXPECT_EQ(tokens[0].field("token"), "<01020304>");
}

TEST_F(ForumShellSignInTest, AUserNameOfDigitsSentAsANumberIsStillRecorded)
{
    saveCredentials();
    // The username arrives as a JSON number and is recorded as its decimal text.
    replyToLogin(R"({"success":true,"data":{"authenticated":true,"username":12345}})");

    openShell();

    EXPECT_TRUE(hub().loggedIn());
    EXPECT_EQ(hub().loggedInUsername(), "12345");
}

// ---- Per-forum flags -----------------------------------------------------------

struct FlagsCase {
    const char* name;
    const char* data;
    // showCMS, cmsSection, registration and albums are the hub flags expected after the reply;
    // tint is the bar colour expected both on the hub and on the more-tab navigation bar.
    bool showCMS;
    int cmsSection;
    bool registration;
    bool albums;
    kit::Color tint;
};

class ForumShellFlags : public ShellFixture, public ::testing::WithParamInterface<FlagsCase> { };

TEST_P(ForumShellFlags, TheSignInReplySetsTheForumsFlags)
{
    const auto& c = GetParam();
    // CQ_NAVBAR_TINT as an option of three numbers is the fallback colour when the reply has no
    // navbg.
    hub().setOptions(kit::Value::object().set("CQ_NAVBAR_TINT", kit::Array { 110, 41, 97 }));
    hub().setNavbarTint(kit::Color::rgb(1, 2, 3));
    // What the forum open before said must not reach this one, however it was left.
    hub().setDefaultCMSSection(5);
    hub().setShowCMS(true);
    hub().setAllowRegistration(true);
    hub().setAlbumsEnabled(true);
    hub().setAdMobPublisherID("unit-of-the-forum-before");
    hub().setViglinkSubID("sub-of-the-forum-before");
    // The row's data object is spliced into a successful reply.
    replyToLogin(std::string(R"({"success":true,"data":)") + c.data + "}");

    auto shell = openShell();
    ASSERT_NE(shell, nullptr);

    // No row's reply carries admob, and the check-in gives no vigsubid, so both end up empty
    // whatever the earlier forum left.
    EXPECT_EQ(hub().adMobPublisherID(), "");
    EXPECT_EQ(hub().viglinkSubID(), "");

    EXPECT_EQ(hub().showCMS(), c.showCMS);
    EXPECT_EQ(hub().defaultCMSSection(), c.cmsSection);
    EXPECT_EQ(hub().allowRegistration(), c.registration);
    EXPECT_EQ(hub().albumsEnabled(), c.albums);
    EXPECT_EQ(hub().navbarTint(), c.tint) << hub().navbarTint().describe();
    EXPECT_EQ(shell->moreNavigationBarTint(), c.tint);
}

INSTANTIATE_TEST_SUITE_P(Table, ForumShellFlags,
    ::testing::Values(
        FlagsCase { "NothingSaid", "{}", false, 0, false, false, kit::Color::rgb(110, 41, 97) },
        FlagsCase { "NewsWithSection", R"({"cms":true,"cms_section":7})", true, 7, false, false,
            kit::Color::rgb(110, 41, 97) },
        FlagsCase { "SectionWithoutNews", R"({"cms":false,"cms_section":7})", false, 0, false, false,
            kit::Color::rgb(110, 41, 97) },
        FlagsCase { "RegistrationAndAlbumsByPresence", R"({"reg":null,"albums":0})", false, 0, true, true,
            kit::Color::rgb(110, 41, 97) },
        FlagsCase { "BarColour", R"({"navbg":"10,20,30"})", false, 0, false, false, kit::Color::rgb(10, 20, 30) },
        FlagsCase { "BarColourOfTwoParts", R"({"navbg":"10,20"})", false, 0, false, false, kit::Color::rgb(1, 2, 3) },
        FlagsCase { "BarColourNotNumbers", R"({"navbg":"10,red,30"})", false, 0, false, false,
            kit::Color::rgb(1, 2, 3) },
        FlagsCase { "BarColourOutOfRange", R"({"navbg":"300,0,0"})", false, 0, false, false,
            kit::Color::rgb(1, 2, 3) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ForumShellSignInTest, WithoutBarColourOrOptionTheTintIsTheBuiltInBlue)
{
    hub().setNavbarTint(kit::Color::rgb(1, 2, 3));
    replyToLogin(R"({"success":true,"data":{"admob":"unit-1","gan":"UA-1","fb":"123456789012345"}})");
    openShell();
    // This test sets no navbar option and the reply has no navbg, so the tint becomes 40,109,160
    // instead of keeping the 1,2,3 set before; admob, gan and fb are stored as given.
    EXPECT_EQ(hub().navbarTint(), kit::Color::rgb(40, 109, 160));
    EXPECT_EQ(hub().adMobPublisherID(), "unit-1");
    EXPECT_EQ(hub().googleAnalyticsID(), "UA-1");
    EXPECT_EQ(hub().facebookApplicationID(), "123456789012345");
}

TEST_F(ForumShellSignInTest, TheMultiForumShellIgnoresTheSocialNetworkID)
{
    cq::cqIsBranded = 0;
    replyToLogin(R"({"success":true,"data":{"fb":"123456789012345"}})");
    openShell();
    // The multi-forum edition leaves facebookApplicationID empty even though fb was sent.
    EXPECT_EQ(hub().facebookApplicationID(), "");
}

// ---- Check-in -------------------------------------------------------------------

struct CheckInCase {
    const char* name;
    // The reply the fake gives to the check-in command "p".
    cqtest::FakeReply reply;
};

class ForumShellCheckIn : public ShellFixture, public ::testing::WithParamInterface<CheckInCase> { };

TEST_P(ForumShellCheckIn, AFailedCheckInIsLoggedAndChangesNothingElse)
{
    saveCredentials();
    transport().replyToCommand("p", GetParam().reply);
    replyToLogin(R"({"success":true,"data":{"authenticated":true}})");

    auto shell = openShell();
    ASSERT_NE(shell, nullptr);

    EXPECT_EQ(window().topAlert(), nullptr) << describeScreens();
    EXPECT_TRUE(credentialsKept());
    EXPECT_EQ(shell->tabBuildCount(), 1);
    EXPECT_EQ(hub().viglinkSubID(), "");
    EXPECT_NE(log().find("check-in"), std::string::npos) << log();
}

TEST_F(ForumShellSignInTest, ACheckInThatReachedNoServerIsSentOnceMore)
{
    // The two "p" replies are given in turn: the first fails to connect, so a second check-in is
    // sent, and its vigsubid is stored.
    transport().replyToCommand("p", cqtest::FakeReply::connectionFailure("The network is down."));
    transport().replyToCommand("p", cqtest::FakeReply::json(R"({"success":true,"data":{"vigsubid":"sub-7"}})"));
    openShell();
    EXPECT_EQ(transport().requestsFor("p").size(), 2u);
    EXPECT_EQ(hub().viglinkSubID(), "sub-7");
}

INSTANTIATE_TEST_SUITE_P(Table, ForumShellCheckIn,
    ::testing::Values(CheckInCase { "Unreadable", cqtest::FakeReply::text("<html>", "text/html") },
        CheckInCase { "Failure", cqtest::FakeReply::json(R"({"success":false,"message":"Unknown forum"})") },
        CheckInCase { "ConnectionFailure", cqtest::FakeReply::connectionFailure("The network is down.", true) },
        CheckInCase { "ServerError", cqtest::FakeReply::text("<html>Internal Server Error</html>", "text/html", 500) }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Leaving once -------------------------------------------------------------------

TEST_F(ForumShellSignInTest, BothRequestsFailingAtOnceLeaveTheShellOnce)
{
    cq::cqIsBranded = 0;
    saveCredentials();
    transport().replyToCommand("p", cqtest::FakeReply::connectionFailure("The network is down."));
    transport().replyToCommand("login", cqtest::FakeReply::connectionFailure("The network is down."));

    auto shell = openShell("lk://forumTabBar/12", {}, true);
    ASSERT_NE(shell, nullptr);
    // With both the check-in and the login failing, only one alert is presented, not one for each.
    ASSERT_EQ(window().presentedOf<kit::AlertView>().size(), 1u) << describeScreens();

    ASSERT_TRUE(pressAlertButton("OK"));
    runUntilIdle();
    EXPECT_EQ(visibleStandInURL(), "lk://below");

    // A late dismissal reaching the shell pops nothing more.
    auto late = kit::AlertView::make("Error", "late", {}, "OK");
    // Dismiss and cancel callbacks for an alert the shell did not raise arrive after the shell has
    // left, and must not pop a second screen.
    shell->alertViewDidDismissWithButtonIndex(*late, 0);
    shell->alertViewCancel(*late);
    runUntilIdle();
    EXPECT_EQ(visibleStandInURL(), "lk://below");
    // A connection failure does not forget the saved pair.
    EXPECT_TRUE(credentialsKept());
}

TEST_F(ForumShellSignInTest, AnAlertReplacedByTheShellsNextOneLeavesOnlyWithThatOne)
{
    cq::cqIsBranded = 0;
    replyToLogin(R"({"success":false,"message":"Board closed"})");
    auto shell = openShell("lk://forumTabBar/12", {}, true);
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(window().topAlert(), nullptr);

    // A second sign-in fails too; its alert replaces the first.
    shell->initialLoad();
    runUntilIdle();
    ASSERT_NE(window().topAlert(), nullptr);
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(navigator().rootViewController());
    ASSERT_NE(nav, nullptr);
    // The shell is still on top of the navigation stack after its first alert was replaced.
    EXPECT_EQ(nav->topViewController(), shell);

    ASSERT_TRUE(pressAlertButton("OK"));
    runUntilIdle();
    EXPECT_EQ(visibleStandInURL(), "lk://below");
}

TEST_F(ForumShellSignInTest, AShellAlertReplacedByAnotherScreensAlertStillLeaves)
{
    cq::cqIsBranded = 0;
    replyToLogin(R"({"success":false,"message":"Board closed"})");
    openShell("lk://forumTabBar/12", {}, true);
    ASSERT_NE(window().topAlert(), nullptr);

    // An alert from another screen takes the place of the shell's alert; no button is pressed
    // here.
    kit::AlertView::make("Other", "from another screen", {}, "OK")->show();
    runUntilIdle();

    // Losing its alert that way still makes the shell leave to the screen below.
    EXPECT_EQ(visibleStandInURL(), "lk://below");
}

// ---- Foreground ---------------------------------------------------------------------

TEST_F(ForumShellSignInTest, TheBrandedFirstScreenThatCannotSignInKeepsAWayForward)
{
    saveCredentials();
    // This test does not set cqIsBranded to 0, and the failed login is not followed by leaving the
    // shell.
    transport().replyToCommand("login", cqtest::FakeReply::connectionFailure("The network is down."));
    auto shell = openShell();
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(pressAlertButton("OK"));
    runUntilIdle();

    // No blank screen: the tabs that need no sign-in, and a way to try again.
    EXPECT_EQ(shell->tabKeys(), (std::vector<std::string> { "signin", "push", "help" }));
    auto retry = topScreen<cq::SignInRetryViewController>();
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->messageView()->subtitle(), "Connection error: The network is down.");

    // Returning to the foreground tries again; a refusal is said in its place.
    transport().clearRepliesToCommand("login");
    transport().replyToCommand("login", cqtest::FakeReply::json(R"({"success":false,"message":"Board closed"})"));
    kit::NotificationCenter::defaultCenter().post(kit::Application::kWillEnterForegroundNotification);
    runUntilIdle();
    ASSERT_TRUE(pressAlertButton("OK"));
    runUntilIdle();
    // After a refusal the retry screen shows the server's message in place of the connection
    // error, and the tabs stay the same.
    EXPECT_EQ(retry->messageView()->subtitle(), "Board closed");
    EXPECT_EQ(shell->tabKeys(), (std::vector<std::string> { "signin", "push", "help" }));

    // The button tries again, and a sign-in that gets through builds the
    // forum's tabs: a guest's, since the refused pair was forgotten, so the
    // forum's own Login form is in reach.
    // Pressed again while it is out, it sends nothing more.
    transport().clearRepliesToCommand("login");
    replyToLogin(R"({"success":true,"data":{}})");
    transport().setHolding(true);
    ASSERT_TRUE(pressButton("Try Again"));
    ASSERT_TRUE(pressButton("Try Again"));
    // The second press while a login is pending is announced with the text 'already sending...'.
    EXPECT_EQ(kit::Application::shared().announcements().back(), "already sending...");
    transport().setHolding(false);
    // Holding is turned off first, so releasing hands over the held login and later requests are
    // not held again.
    transport().releaseAllHeld();
    runUntilIdle();
    // The first sign-in and its one repeat, the foreground's, the button's.
    ASSERT_EQ(transport().requestsFor("login").size(), 4u);
    // The login the button sent has no username field, because the refusal forgot the pair.
    EXPECT_FALSE(transport().requestsFor("login").back().field("username"));
    EXPECT_FALSE(hub().loggedIn());
    EXPECT_EQ(shell->tabBuildCount(), 1);
    // The successful guest sign-in replaces the sign-in-free tabs with the forum's own, starting
    // at forums.
    EXPECT_EQ(shell->tabKeys().front(), "forums");
    EXPECT_FALSE(window().topAlert());
}

TEST_F(ForumShellSignInTest, ReturningToTheForegroundWithNoForumOpenDoesNothing)
{
    saveCredentials();
    defaults().setObject("CQ_REFRESH_LOGIN", true);
    // The hub reads CQ_REFRESH_LOGIN only in readPreferences, so the defaults are written first
    // and then read.
    hub().readPreferences();
    replyToLogin(R"({"success":true,"data":{"authenticated":true}})");
    openShell();
    // forumLogout leaves no forum open before the foreground return.
    hub().forumLogout();
    transport().clearRequests();
    // notes gathers which of the listed notification names are posted from here on.
    ShellNotificationLog notes { "reloadPMs", "reloadSubs" };

    kit::NotificationCenter::defaultCenter().post(kit::Application::kWillEnterForegroundNotification);
    runUntilIdle();

    // Even with CQ_REFRESH_LOGIN on, no forum is open, so nothing is sent and neither reload is
    // posted.
    EXPECT_TRUE(transport().requests().empty());
    EXPECT_TRUE(notes.seen.empty());
}

TEST_F(ForumShellSignInTest, WithRefreshLoginTheForegroundSignsInAgainAndOnlyRefreshesNotices)
{
    saveCredentials();
    defaults().setObject("CQ_REFRESH_LOGIN", true);
    hub().readPreferences();
    replyToLogin(R"({"success":true,"data":{"authenticated":true}})");
    auto shell = openShell();
    ASSERT_EQ(shell->tabBuildCount(), 1);
    ShellNotificationLog notes { "reloadPMs", "reloadSubs" };

    kit::NotificationCenter::defaultCenter().post(kit::Application::kWillEnterForegroundNotification);
    // reloggingIn is already true as soon as the notification has been posted, before the reply is
    // handled.
    EXPECT_TRUE(shell->reloggingIn());
    runUntilIdle();

    EXPECT_EQ(transport().requestsFor("login").size(), 2u);
    EXPECT_EQ(notes.seen, (std::vector<std::string> { "reloadPMs", "reloadSubs" }));
    EXPECT_FALSE(shell->reloggingIn());
    // A successful re-sign-in posts only the two reloads and does not rebuild the tabs.
    EXPECT_EQ(shell->tabBuildCount(), 1);
}

// The plug-in's "no" to the pair, and its refusal of the command.
class ForumShellRefusedOnReturn : public ForumShellSignInTest, public testing::WithParamInterface<const char*> { };

// Each instance gives one refusal: a reply with authenticated false, or a success false reply with
// a message.
TEST_P(ForumShellRefusedOnReturn, SignsOutEverywhereAndTheNextGuestSignInRefreshes)
{
    const char* refusal = GetParam();
    {
        saveCredentials();
        defaults().setObject("CQ_REFRESH_LOGIN", true);
        hub().readPreferences();
        transport().clearRepliesToCommand("login");
        replyToLogin(R"({"success":true,"data":{"authenticated":true,"username":"ann"}})");
        auto shell = openShell();
        ASSERT_EQ(shell->tabBuildCount(), 1);
        // Notice counts are set first so the badges have something to be cleared.
        shell->setCounts(kit::Value::object().set("pm_notices", 2).set("sub_notices", 1));
        ASSERT_TRUE(hub().loggedIn());

        ShellNotificationLog notes { "setCounts", "refreshForumList", "refreshPMs", "refreshSubs", "reloadPMs", "reloadSubs" };
        transport().clearRepliesToCommand("login");
        replyToLogin(refusal);
        kit::NotificationCenter::defaultCenter().post(kit::Application::kWillEnterForegroundNotification);
        runUntilIdle();
        EXPECT_FALSE(hub().loggedIn());
        EXPECT_EQ(hub().loggedInUsername(), "");
        EXPECT_FALSE(credentialsKept());
        // A refused re-sign-in signs the user out everywhere: setCounts and the three refresh
        // notifications are posted instead of the reloads, and both badges are cleared.
        EXPECT_EQ(notes.seen, (std::vector<std::string> { "setCounts", "refreshForumList", "refreshPMs", "refreshSubs" }));
        EXPECT_FALSE(shell->tabForKey("pms")->tabBarItem()->badgeValue());
        EXPECT_FALSE(shell->tabForKey("subs")->tabBarItem()->badgeValue());
        ASSERT_TRUE(pressAlertButton("OK"));
        runUntilIdle();
        EXPECT_EQ(shell->tabBuildCount(), 1) << "the branded first screen stays, signed out";

        // The next return signs in as a guest and the screens look again.
        notes.seen.clear();
        transport().clearRepliesToCommand("login");
        replyToLogin(R"({"success":true,"data":{}})");
        kit::NotificationCenter::defaultCenter().post(kit::Application::kWillEnterForegroundNotification);
        runUntilIdle();
        // With the pair forgotten, the next foreground login carries no username, and success
        // posts the reloads with no alert.
        EXPECT_FALSE(transport().lastRequest()->field("username"));
        EXPECT_EQ(notes.seen, (std::vector<std::string> { "reloadPMs", "reloadSubs" }));
        EXPECT_FALSE(window().topAlert());
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, ForumShellRefusedOnReturn,
    testing::Values(R"({"success":true,"data":{"authenticated":false}})", R"({"success":false,"message":"Wrong password."})"));

TEST_F(ForumShellSignInTest, ALaterSignInTurnsOffTheFlagsItsReplyLeavesOut)
{
    saveCredentials();
    defaults().setObject("CQ_REFRESH_LOGIN", true);
    hub().readPreferences();
    replyToLogin(R"({"success":true,"data":{"authenticated":true,"reg":1,"albums":1,"admob":"unit-1"}})");
    // The two replies answer the first login and the foreground one in turn.
    replyToLogin(R"({"success":true,"data":{"authenticated":true}})");
    auto shell = openShell();
    ASSERT_TRUE(hub().allowRegistration());
    ASSERT_TRUE(hub().albumsEnabled());

    kit::NotificationCenter::defaultCenter().post(kit::Application::kWillEnterForegroundNotification);
    runUntilIdle();

    ASSERT_EQ(transport().requestsFor("login").size(), 2u);
    EXPECT_FALSE(hub().allowRegistration());
    EXPECT_FALSE(hub().albumsEnabled());
    // The second reply leaves out reg, albums and admob, so those flags go off and the ID is
    // emptied; values from an earlier sign-in to the same forum do not persist.
    EXPECT_EQ(hub().adMobPublisherID(), "");
}

TEST_F(ForumShellSignInTest, AForegroundSignInThatOvertakesTheFirstStillBuildsTheTabs)
{
    saveCredentials();
    defaults().setObject("CQ_REFRESH_LOGIN", true);
    hub().readPreferences();
    replyToLogin(R"({"success":true,"data":{"authenticated":true}})");
    transport().setHolding(true);
    auto shell = openShell();
    // The check-in and the first login are both held, so the foreground login is sent before
    // either has been answered.
    ASSERT_EQ(transport().pendingCount(), 2u);

    kit::NotificationCenter::defaultCenter().post(kit::Application::kWillEnterForegroundNotification);
    transport().releaseAllHeld();
    runUntilIdle();

    // Releasing all replies in one go must still build the tabs once, with no alert.
    EXPECT_EQ(shell->tabBuildCount(), 1);
    EXPECT_FALSE(shell->tabKeys().empty());
    EXPECT_EQ(window().topAlert(), nullptr);
}

TEST_F(ForumShellSignInTest, WithoutRefreshLoginTheForegroundReloadsNoticesAndResendsThePushToken)
{
    saveCredentials();
    hub().initPushWithToken(kit::Bytes { 9, 9, 9, 9 });
    replyToLogin(R"({"success":true,"data":{"authenticated":true,"p":"vb40","v":"1.8.0"}})");
    auto shell = openShell();
    const auto tokensBefore = transport().requestsFor("set_push_token").size();
    ShellNotificationLog notes { "reloadPMs", "reloadSubs" };

    kit::NotificationCenter::defaultCenter().post(kit::Application::kWillEnterForegroundNotification);
    runUntilIdle();

    EXPECT_EQ(notes.seen, (std::vector<std::string> { "reloadPMs", "reloadSubs" }));
    // Without CQ_REFRESH_LOGIN the foreground return sends no new login; it reloads notices and
    // sends the push token once more.
    EXPECT_EQ(transport().requestsFor("login").size(), 1u);
    EXPECT_EQ(transport().requestsFor("set_push_token").size(), tokensBefore + 1);
}

// ---- Modal login --------------------------------------------------------------------

class ForumShellModalLogin : public ShellFixture {
protected:
    // The first login is answered with requires_authentication, so the modal login comes up; the
    // second reply, signed in as ann, answers the login that follows once the form is closed.
    std::shared_ptr<cq::ForumTabBarController> openMembersOnlyForum()
    {
        transport().replyToCommand("login",
            cqtest::FakeReply::json(R"({"success":true,"data":{"requires_authentication":true}})"));
        transport().replyToCommand("login",
            cqtest::FakeReply::json(R"({"success":true,"data":{"authenticated":true,"username":"ann"}})"));
        auto shell = openShell();
        EXPECT_EQ(window().modalViewControllers().size(), 1u);
        return shell;
    }

    // What the login form does when it goes away.
    void closeLogin()
    {
        window().modalViewControllers().back()->dismissModalViewController(true);
        // runUntilIdle lets the shell finish handling the notification before the test checks the
        // result.
        kit::NotificationCenter::defaultCenter().post("modalLoginDisappeared");
        runUntilIdle();
    }
};

TEST_F(ForumShellModalLogin, ClosingItSignedInSignsInWithTheSavedCredentials)
{
    cq::cqIsBranded = 0;
    auto shell = openMembersOnlyForum();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->tabBuildCount(), 0);

    // The pair is saved and the hub marked signed in only after the form is up, as signing in
    // through the form would leave them.
    saveCredentials();
    hub().setLoggedIn(true);
    closeLogin();

    auto logins = transport().requestsFor("login");
    ASSERT_EQ(logins.size(), 2u);
    // Closing the form signed in sends a second login carrying the saved username, then builds the
    // tabs once and shows the shell.
    EXPECT_EQ(logins[1].field("username"), "ann");
    EXPECT_EQ(shell->tabBuildCount(), 1);
    EXPECT_EQ(visibleScreen()->tabBarController(), shell);
}

TEST_F(ForumShellModalLogin, ClosingItNotSignedInLeavesTheShell)
{
    cq::cqIsBranded = 0;
    auto shell = openMembersOnlyForum();
    ASSERT_NE(shell, nullptr);

    closeLogin();

    EXPECT_EQ(visibleStandInURL(), "lk://home");
    EXPECT_TRUE(shell->showLoginAgain());
    EXPECT_EQ(transport().requestsFor("login").size(), 1u);
}

TEST_F(ForumShellModalLogin, TheBrandedShellThatCannotLeaveAsksAgain)
{
    auto shell = openMembersOnlyForum();
    ASSERT_NE(shell, nullptr);

    closeLogin();

    // With cqIsBranded not set to 0, the form comes back up instead of the shell leaving,
    // showLoginAgain stays false, and no further login is sent.
    EXPECT_EQ(window().modalViewControllers().size(), 1u) << describeScreens();
    EXPECT_FALSE(shell->showLoginAgain());
    EXPECT_EQ(transport().requestsFor("login").size(), 1u);
}

TEST_F(ForumShellModalLogin, ASignInThroughTheFormAfterTheTabsWereBuiltRefreshesTheirScreens)
{
    saveCredentials();
    defaults().setObject("CQ_REFRESH_LOGIN", true);
    hub().readPreferences();
    replyToLogin(R"({"success":true,"data":{"authenticated":true}})");
    auto shell = openShell();
    ASSERT_EQ(shell->tabBuildCount(), 1);
    ShellNotificationLog notes { "refreshProfile", "refreshThread" };

    kit::NotificationCenter::defaultCenter().post(kit::Application::kWillEnterForegroundNotification);
    runUntilIdle();
    // The foreground re-sign-in posts neither refresh notification.
    EXPECT_TRUE(notes.seen.empty()) << "the foreground sign-in keeps the screens";

    // A signed-out profile asks for the sign-in again with the form.
    navigator().open("lk://loginView/modal");
    closeLogin();
    // A sign-in through the modal form after the tabs exist posts refreshProfile and then
    // refreshThread, and does not rebuild the tabs.
    EXPECT_EQ(notes.seen, (std::vector<std::string> { "refreshProfile", "refreshThread" }));
    EXPECT_EQ(shell->tabBuildCount(), 1);
}

// ---- First appearance, rotation -------------------------------------------------------

TEST_F(ForumShellSignInTest, TheFirstLaunchShowsNoWhatsNewNotice)
{
    replyToLogin(R"({"success":true,"data":{}})");
    auto shell = openShell();
    EXPECT_TRUE(shell->loaded());
    // On a first launch the push notice is marked as shown, and the current short version is
    // recorded as the last launched one, with no changes list shown.
    EXPECT_TRUE(defaults().boolForKey("CQ_SHOWN_PUSH_NOTICE"));
    EXPECT_EQ(defaults().stringForKey("CQ_LAST_LAUNCHED_VERSION"), kit::Bundle::main().shortVersion());
    EXPECT_TRUE(hub().lastShownChanges().empty());
}

TEST_F(ForumShellSignInTest, ALaterLaunchAfterAnUpdateShowsWhatsNew)
{
    defaults().setObject("CQ_SHOWN_PUSH_NOTICE", true);
    // A notice already shown and an older recorded version, 0.0.1, make this launch show the
    // changes list.
    defaults().setObject("CQ_LAST_LAUNCHED_VERSION", "0.0.1");
    replyToLogin(R"({"success":true,"data":{}})");
    openShell();
    EXPECT_FALSE(hub().lastShownChanges().empty());
}

TEST_F(ForumShellSignInTest, TheMultiForumShellNeverTouchesTheWhatsNewKeys)
{
    cq::cqIsBranded = 0;
    replyToLogin(R"({"success":true,"data":{}})");
    openShell();
    // The multi-forum edition never writes CQ_SHOWN_PUSH_NOTICE.
    EXPECT_FALSE(defaults().objectForKey("CQ_SHOWN_PUSH_NOTICE").exists());
}

TEST_F(ForumShellSignInTest, RotationFollowsTheLockAndTheDevice)
{
    struct Case {
        bool lockPortrait;
        kit::Idiom idiom;
        kit::Orientation orientation;
        bool allowed;
    };
    // Without the lock, a phone refuses upside-down while a tablet accepts it. With the lock, a
    // tablet refuses landscape and a phone accepts portrait.
    const Case cases[] = {
        { false, kit::Idiom::Phone, kit::Orientation::LandscapeLeft, true },
        { false, kit::Idiom::Phone, kit::Orientation::PortraitUpsideDown, false },
        { false, kit::Idiom::Tablet, kit::Orientation::PortraitUpsideDown, true },
        { true, kit::Idiom::Tablet, kit::Orientation::LandscapeRight, false },
        { true, kit::Idiom::Phone, kit::Orientation::Portrait, true },
    };
    auto shell = cq::ForumTabBarController::initWithForumID("12", {});
    for (const auto& c : cases) {
        defaults().setObject("CQ_LOCK_PORTRAIT", c.lockPortrait);
        // The lock is read only in readPreferences, so each row writes the default and reads it
        // again before asking.
        hub().readPreferences();
        kit::Device::current().idiom = c.idiom;
        EXPECT_EQ(shell->shouldAutorotateToInterfaceOrientation(c.orientation), c.allowed);
    }
}

TEST_F(ForumShellSignInTest, TheOverlayCoversTheScreenAfterARotation)
{
    // Holding keeps the login pending, so the overlay is still up through the rotation.
    transport().setHolding(true);
    auto shell = openShell();
    ASSERT_TRUE(window().rotateTo(kit::Orientation::LandscapeLeft));
    const auto size = kit::Device::current().screenSize(kit::Orientation::LandscapeLeft);
    // After the rotation, the overlay's frame matches the landscape screen size in both
    // dimensions.
    EXPECT_EQ(shell->hud()->frame().width, size.width);
    EXPECT_EQ(shell->hud()->frame().height, size.height);
}

}
