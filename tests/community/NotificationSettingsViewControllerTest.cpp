/*
 * Exercises the push settings screen against the central service: the signed-out form and its
 * create switch, the field checks before anything is sent, the return-key order, sign-in and
 * account creation through the push command, the getpush check made on opening with a stored
 * account, and sign-out. For each kind of reply it checks how the keychain pair and the push state
 * are left, and whether the forum then gets a login or remove_cq_user request. PushAccountTest
 * maps the screen's route, stores a push account, reads keychain items and fills the form.
 */
#include "CommunityFixture.h"

#include "community/NotificationSettingsViewController.h"
#include "core/Edition.h"
#include "kit/base/Bundle.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cq::NotificationSettingsViewController;
using cqtest::FakeReply;

// Push commands go to this address, while forum commands such as login and remove_cq_user go to
// kRequestURL.
constexpr const char* kCentral = "https://central.colloquo.example/colloquo/request.php";
constexpr const char* kSignedOutText = "The push notification service is completely FREE. To start using the Colloquo push "
                                       "notification service, you will need to sign in with your Colloquo push user name "
                                       "and password.  If you need to create an account, choose \"Create Account\" and fill "
                                       "out the required information.";

class PushAccountTest : public cqtest::CommunityFixture {
protected:
    void SetUp() override
    {
        CommunityFixture::SetUp();
        mapStandardRoutes({ "lk://notificationSettings" });
    }

    std::shared_ptr<NotificationSettingsViewController> openPush()
    {
        open("lk://notificationSettings");
        runUntilIdle();
        return topScreen<NotificationSettingsViewController>();
    }

    // Clearing requests after the account is stored leaves only the screen's own requests for the
    // test to inspect.
    void storePushAccount(bool verified = true)
    {
        ASSERT_TRUE(hub().savePushCredentials("pushfan", "pw"));
        hub().initPushWithToken(kit::Bytes { 0xab, 0xcd });
        hub().setPushVerified(verified);
        transport().clearRequests();
    }

    // Reads the keychain under the app's bundle identifier; a pair that was forgotten reads as an
    // empty string.
    std::string keychainItem(const char* account)
    {
        return keychain().password(kit::Bundle::main().identifier(), account).secret;
    }

    // "(no alert)" lets the tests compare a prefix even when nothing is showing; title and message
    // are joined by "|".
    std::string alertText() const
    {
        auto alert = kit::Window::shared()->topAlert();
        return alert ? alert->title() + "|" + alert->message() : "(no alert)";
    }

    // The switch is toggled only when it differs, since each toggle adds or removes the email row;
    // the email text is set whether or not it is shown.
    void fillForm(const std::shared_ptr<NotificationSettingsViewController>& screen, const std::string& name,
        const std::string& password, bool create, const std::string& email = {})
    {
        screen->username()->setText(name);
        screen->password()->setText(password);
        if (screen->createSwitch()->isOn() != create)
            screen->createSwitch()->toggle();
        screen->email()->setText(email);
    }
};

TEST_F(PushAccountTest, SignedOutFormAndTheCreateSwitchAddOneEmailRow)
{
    auto screen = openPush();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), "Push");
    EXPECT_EQ(screen->navigationItem().title(), "Push Settings");
    EXPECT_TRUE(transport().requests().empty()) << "no account, nothing to check";
    // Five sections: the explanation, the two fields with the switch and the Login button, and
    // three empty ones.
    const std::vector<std::string> signedOut { ": " + std::string(kSignedOutText),
        ": TextField, TextField, Create Account, Login", ":", ":", ":" };
    EXPECT_EQ(sections(), signedOut);

    // Two rounds show that switching off restores the signed-out layout exactly and switching on
    // again adds just one row.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(screen->createSwitch()->toggle());
        // With the switch on, the email field sits at row 2 and both the switch row and the button
        // read Create Account.
        EXPECT_EQ(rowTexts(1), (std::vector<std::string> { "TextField", "TextField", "TextField", "Create Account", "Create Account" }));
        EXPECT_EQ(visibleTable()->objectAtIndexPath({ 1, 2 }), screen->email());
        ASSERT_TRUE(screen->createSwitch()->toggle());
        EXPECT_EQ(sections(), signedOut);
    }
}

TEST_F(PushAccountTest, SignInChecksTheFieldsInOrderBeforeSending)
{
    struct Case {
        bool create;
        const char* name;
        const char* password;
        const char* email;
        const char* message;
    };
    // Each case leaves out the first field in checking order, user name then password then email;
    // creating uses its own wording, and email is required only when creating.
    const Case cases[] = {
        { false, "", "", "", "You must enter your user name to login." },
        { false, "ann", "", "", "You must enter your password to login." },
        { true, "", "pw", "a@b.c", "You must enter a user name to create an account." },
        { true, "ann", "", "", "You must enter a password to create an account." },
        { true, "ann", "pw", "", "You must enter your e-mail address to create an account." },
    };
    auto screen = openPush();
    ASSERT_NE(screen, nullptr);
    for (const auto& c : cases) {
        fillForm(screen, c.name, c.password, c.create, c.email);
        screen->doLogin();
        EXPECT_EQ(alertText(), std::string("Error|") + c.message);
        ASSERT_TRUE(pressAlertButton("OK"));
    }
    // No check failure sends anything.
    EXPECT_TRUE(transport().requests().empty());
}

TEST_F(PushAccountTest, ReturnKeyMovesToTheFirstMissingFieldAndSignsInWhenComplete)
{
    auto screen = openPush();
    ASSERT_NE(screen, nullptr);
    // Create mode, so the email field is part of the Return-key chain.
    ASSERT_TRUE(screen->createSwitch()->toggle());
    ASSERT_TRUE(typeInto(screen->password(), "pw"));
    EXPECT_EQ(screen->password()->returnKeyType(), kit::TextField::ReturnKey::Next);
    // Return with the user name still empty moves to the user name rather than to the next field
    // in the list.
    screen->password()->pressReturn();
    EXPECT_TRUE(screen->username()->isEditing());
    ASSERT_TRUE(typeInto(screen->username(), "ann"));
    screen->username()->pressReturn();
    EXPECT_TRUE(screen->email()->isEditing());
    EXPECT_EQ(screen->email()->returnKeyType(), kit::TextField::ReturnKey::Go);
    ASSERT_TRUE(typeInto(screen->email(), "ann@example.org"));
    // Return on a complete form ends editing and sends exactly one push request.
    screen->email()->pressReturn();
    EXPECT_FALSE(screen->email()->isEditing());
    EXPECT_EQ(transport().requestsFor("push").size(), 1u);
}

// With the forum signed in and its pair stored, creating a push account must also sign in to the
// forum again under the new push name.
TEST_F(PushAccountTest, CreatingStoresTheAccountShowsTheUnverifiedStateAndSignsInToTheForumAgain)
{
    signIn();
    ASSERT_TRUE(hub().saveCredentials(kForumID, "alice", "forum-pw"));
    hub().initPushWithToken(kit::Bytes { 0xab, 0xcd });
    transport().clearRequests();
    answer("push", R"({"success":true,"data":{"verified":true,"username":"NewFan"}})");
    auto screen = openPush();
    ASSERT_NE(screen, nullptr);
    fillForm(screen, "newfan", "secret", true, "fan@example.org");
    screen->doLogin();
    runUntilIdle();

    auto pushes = transport().requestsFor("push");
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].url, kCentral);
    // create=1 marks creation; the two token bytes 0xab 0xcd are sent as "<abcd>", and active=1
    // turns push on.
    EXPECT_EQ(pushes[0].formFields(), (std::vector<kit::FormField> { { "cmd", "push" }, { "username", "newfan" },
                                          { "password", "secret" }, { "email", "fan@example.org" }, { "create", "1" },
                                          { "token", "<abcd>" }, { "active", "1" } }));
    // The success alert has an empty title, so its text starts with "|".
    EXPECT_EQ(alertText().substr(0, 40), "|Your account was created successfully. ");
    // The stored name is the one in the reply, NewFan, not the typed newfan.
    EXPECT_EQ(keychainItem("u-cq"), "NewFan");
    EXPECT_EQ(keychainItem("p-cq"), "secret");
    EXPECT_TRUE(hub().usingPush());
    EXPECT_FALSE(hub().pushVerified()) << "a new account is unverified whatever the reply says";
    EXPECT_EQ(rowTexts(0).at(0).substr(0, 60), "You are currently logged into the Colloquo push notification");
    EXPECT_NE(rowTexts(0).at(0).find("https://central.colloquo.example/?p=push and log in there."), std::string::npos);
    EXPECT_EQ(rowTexts(0).at(1), "User Name:: NewFan");
    EXPECT_EQ(rowTexts(1), (std::vector<std::string> { "Logout" }));

    auto logins = transport().requestsFor("login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].url, kRequestURL);
    // The forum login carries the stored forum pair plus the new push name as cq_username.
    EXPECT_EQ(logins[0].formFields(), (std::vector<kit::FormField> { { "cmd", "login" }, { "username", "alice" },
                                          { "password", "forum-pw" }, { "cq_username", "NewFan" }, { "cq_b", "1" } }));
}

TEST_F(PushAccountTest, CreateAccountPressedAgainWhileTheServiceIsSlowSendsOnceAndSignsIn)
{
    // What the service answers the first time, and to any later try.
    answer("push", R"({"success":true,"data":{"verified":false,"username":"newfan"}})");
    transport().replyToCommand("push", FakeReply::json(R"({"success":false,"message":"That user name is already taken."})"));
    auto screen = openPush();
    ASSERT_NE(screen, nullptr);
    fillForm(screen, "newfan", "secret", true, "fan@example.org");
    // Holding keeps the first push request unanswered, so the next two presses find it still in
    // flight.
    transport().setHolding(true);
    for (int press = 0; press < 3; ++press) {
        ASSERT_TRUE(pressButton("Create Account"));
        runUntilIdle();
    }
    EXPECT_EQ(transport().requestsFor("push").size(), 1u);
    // The second and third presses only announce and send nothing.
    EXPECT_EQ(kit::Application::shared().announcements(), (std::vector<std::string> { "already sending...", "already sending..." }));

    transport().releaseAllHeld();
    // Releasing delivers the first scripted reply, so the refusal queued behind it is never used.
    runUntilIdle();
    EXPECT_EQ(alertText().substr(0, 40), "|Your account was created successfully. ");
    EXPECT_TRUE(hub().usingPush());
    EXPECT_EQ(keychainItem("u-cq"), "newfan");
    EXPECT_EQ(rowTexts(1), (std::vector<std::string> { "Logout" }));
}

TEST_F(PushAccountTest, TheForumSignInIsRepeatedOnlyWithBothForumKeychainReadsAndAStoredPair)
{
    struct Case {
        const char* name;
        bool forumPair;
        bool failingKeychain;
        bool loggedIn;
    };
    // A missing forum pair, a keychain failing during sign-in or a signed-out forum each leave the
    // forum without a new login.
    const Case cases[] = {
        { "no forum pair", false, false, true },
        { "keychain failing", true, true, true },
        { "signed out of the forum", true, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.forumPair) {
            ASSERT_TRUE(hub().saveCredentials(kForumID, "alice", "forum-pw"));
        }
        hub().setLoggedIn(c.loggedIn);
        answer("push", R"({"success":true,"data":{"verified":true,"username":"fan"}})");
        auto screen = openPush();
        ASSERT_NE(screen, nullptr);
        fillForm(screen, "fan", "secret", false);
        // Failing is set only around the sign-in, so the form setup and the reset after it read
        // normally.
        keychain().setFailing(c.failingKeychain);
        screen->doLogin();
        runUntilIdle();
        keychain().setFailing(false);
        EXPECT_EQ(transport().requestsFor("push").size(), 1u);
        EXPECT_TRUE(transport().requestsFor("login").empty());
        pressBack();
        // Clearing the forum pair and the push account makes each case start signed out.
        hub().clearCredentialsForForum(kForumID);
        hub().logoutPush();
        transport().clearRequests();
    }
}

// How a reply of the central service leaves the stored pair: any refusal
// forgets it, whatever its message or code; a reply that never came or did
// not read keeps it.
struct Outcome {
    const char* name;
    FakeReply reply;
    // Whether push stays in use and the keychain pair survives.
    bool keepsAccount;
    // The expected start of the alert text, or "(no alert)".
    const char* alert;
    bool tellsForum = false; // a sign-out: "remove_cq_user" goes to the forum
};

TEST_F(PushAccountTest, OpeningWithAnAccountChecksItWithGetpush)
{
    // Success with null data forgets the account just as a refusal does, with or without a code;
    // an unreadable reply or no connection keeps it.
    const Outcome cases[] = {
        { "verified", FakeReply::json(R"({"success":true,"data":{"verified":true,"username":"pushfan"}})"), true, "(no alert)" },
        { "account gone", FakeReply::json(R"({"success":true,"data":null})"), false, "(no alert)" },
        { "wrong password", FakeReply::json(R"({"success":false,"message":"Invalid user name or password."})"), false,
            "Error|Invalid user name or password." },
        { "refused with a code", FakeReply::json(R"({"success":false,"code":3,"message":"Account locked."})"), false,
            "Error|Account locked." },
        { "unreadable", FakeReply::text("<html>busy</html>", "text/html"), true, "Parse Error|" },
        { "no connection", FakeReply::connectionFailure(), true, "Error|Connection error: Could not connect to the server." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored unverified, so the opening check has a verified account to report in the first
        // case.
        storePushAccount(false);
        // Cleared so this case's reply is the one the opening check gets.
        transport().clearRepliesToCommand("getpush");
        transport().replyToCommand("getpush", c.reply);
        auto screen = openPush();
        ASSERT_NE(screen, nullptr);
        auto checks = transport().requestsFor("getpush");
        ASSERT_FALSE(checks.empty());
        EXPECT_EQ(checks[0].url, kCentral);
        // The check posts the stored name and password to the central service.
        EXPECT_EQ(checks[0].formFields(),
            (std::vector<kit::FormField> { { "cmd", "getpush" }, { "username", "pushfan" }, { "password", "pw" } }));
        EXPECT_EQ(screen->loadingView(), nullptr);
        // Only the expected prefix is compared, so "Parse Error|" matches whatever message follows
        // it.
        EXPECT_EQ(alertText().substr(0, std::string(c.alert).size()), c.alert);
        EXPECT_EQ(hub().usingPush(), c.keepsAccount);
        EXPECT_EQ(keychainItem("u-cq"), c.keepsAccount ? "pushfan" : "");
        // A kept account shows the Logout row; a forgotten one brings back the form.
        EXPECT_EQ(rowTexts(1).at(0), c.keepsAccount ? "Logout" : "TextField");
        if (kit::Window::shared()->topAlert())
            pressAlertButton("OK");
        pressBack();
        hub().logoutPush();
        transport().clearRequests();
    }
}

TEST_F(PushAccountTest, SignOutEndsPushWhateverTheServiceAnswersButKeepsItWithoutAnAnswer)
{
    // Only a sign-out that the service took tells the forum to stop pushing.
    const Outcome cases[] = {
        { "signed out", FakeReply::json(R"({"success":true,"data":{"verified":true,"username":"pushfan"}})"), false, "(no alert)",
            true },
        { "refused", FakeReply::json(R"({"success":false,"message":"Invalid user name or password."})"), false,
            "Error|Invalid user name or password." },
        { "unreadable", FakeReply::text("<html>busy</html>", "text/html"), true, "Parse Error|" },
        { "no connection", FakeReply::connectionFailure(), true, "Error|Connection error: Could not connect to the server." },
    };
    // Signed in to the forum so that a completed sign-out can tell it.
    signIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storePushAccount();
        // The opening check succeeds, so each case starts from the logged-in screen.
        answer("getpush", R"({"success":true,"data":{"verified":true,"username":"pushfan"}})");
        transport().clearRepliesToCommand("push");
        transport().replyToCommand("push", c.reply);
        auto screen = openPush();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(rowTexts(0).at(0), "You are currently logged into the Colloquo push notification service with the user name below.  "
                                     "If you wish to temporarily stop receiving push notifications, you can log out.");
        ASSERT_TRUE(pressButton("Logout"));
        runUntilIdle();

        auto pushes = transport().requestsFor("push");
        ASSERT_FALSE(pushes.empty());
        // Sign-out is a push request with active=0 and the stored pair.
        EXPECT_EQ(pushes[0].formFields(), (std::vector<kit::FormField> { { "cmd", "push" }, { "username", "pushfan" },
                                              { "password", "pw" }, { "active", "0" } }));
        EXPECT_EQ(alertText().substr(0, std::string(c.alert).size()), c.alert);
        EXPECT_EQ(hub().usingPush(), c.keepsAccount);
        EXPECT_EQ(keychainItem("p-cq"), c.keepsAccount ? "pw" : "");
        // The first row shows the logged-in text while the account is kept and the signed-out text
        // once it ends.
        EXPECT_EQ(rowTexts(0).at(0).substr(0, 20), c.keepsAccount ? "You are currently lo" : std::string(kSignedOutText).substr(0, 20));
        auto removals = transport().requestsFor("remove_cq_user");
        if (!c.tellsForum) {
            EXPECT_TRUE(removals.empty());
        } else {
            ASSERT_EQ(removals.size(), 1u);
            // The forum is told at kRequestURL with the push name as cq_username.
            EXPECT_EQ(removals[0].url, kRequestURL);
            EXPECT_EQ(removals[0].formFields(),
                (std::vector<kit::FormField> { { "cmd", "remove_cq_user" }, { "cq_username", "pushfan" } }));
        }
        if (kit::Window::shared()->topAlert())
            pressAlertButton("OK");
        pressBack();
        hub().logoutPush();
        transport().clearRequests();
    }
}

TEST_F(PushAccountTest, ARefusedSignInOrCreationForgetsTheStoredPair)
{
    struct Case {
        const char* name;
        bool create;
        FakeReply reply;
        bool keepsPair;
    };
    const Case cases[] = {
        { "sign-in refused", false, FakeReply::json(R"({"success":false,"message":"Invalid user name or password."})"), false },
        { "creation refused", true, FakeReply::json(R"({"success":false,"message":"That user name is already taken."})"), false },
        { "unreadable", false, FakeReply::text("<html>busy</html>", "text/html"), true },
        { "no connection", false, FakeReply::connectionFailure(), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A pair left in the keychain without push in use: the form shows.
        ASSERT_TRUE(hub().savePushCredentials("oldfan", "old-pw"));
        transport().clearRepliesToCommand("push");
        transport().replyToCommand("push", c.reply);
        auto screen = openPush();
        ASSERT_NE(screen, nullptr);
        fillForm(screen, "fan", "secret", c.create, "fan@example.org");
        screen->doLogin();
        runUntilIdle();
        EXPECT_FALSE(hub().usingPush());
        // A refusal of either kind clears the old pair; an unreadable reply or no connection keeps
        // oldfan and old-pw.
        EXPECT_EQ(keychainItem("u-cq"), c.keepsPair ? "oldfan" : "");
        EXPECT_EQ(keychainItem("p-cq"), c.keepsPair ? "old-pw" : "");
        EXPECT_EQ(rowTexts(1).at(0), "TextField") << "the form stays";
        if (kit::Window::shared()->topAlert())
            pressAlertButton("OK");
        pressBack();
        hub().logoutPush();
        transport().clearRequests();
    }
}

TEST_F(PushAccountTest, MultiForumEditionTitleAndNoForumCommands)
{
    // 0 selects the multi-forum edition, which changes the title and drops the forum commands.
    cq::cqIsBranded = 0;
    signIn();
    ASSERT_TRUE(hub().saveCredentials(kForumID, "alice", "forum-pw"));
    answer("push", R"({"success":true,"data":{"verified":true,"username":"fan"}})");
    auto screen = openPush();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), "Notification Settings");
    fillForm(screen, "fan", "secret", false);
    screen->doLogin();
    runUntilIdle();
    // Unlike creation in the other edition, this sign-in takes verified from the reply.
    EXPECT_TRUE(hub().pushVerified());
    // Even with a forum pair stored and the forum signed in, no forum login is sent.
    EXPECT_TRUE(transport().requestsFor("login").empty());
    EXPECT_EQ(rowTexts(0).at(1), "User Name:: fan");
}

}
