/*
 * Exercises the login screen, opened as a pushed or modal route, over the ForumScreenFixture's
 * fake transport, keychain and notification watch list. Tests type into the two fields, press the
 * Login or Cancel bar buttons or the return key, and run the loop until idle. They then check the
 * request sent for the "login" command, the alert and HUD, the DataManager's sign-in state and
 * saved credentials, and which notifications were posted. Three parameterized suites cover field
 * validation, the push fields each edition adds to the request, and how each kind of server reply
 * is handled.
 */
#include "ForumScreenFixture.h"

#include "core/LoginViewController.h"
#include "kit/base/Bundle.h"
#include "kit/base/Device.h"
#include "kit/base/Json.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using cq::LoginViewController;
using cqtest::FakeReply;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The notifications a successful pushed sign-in is expected to post, in the order `posted` records
// them.
const std::vector<std::string> kRefreshes = {
    "refreshCurrentMenuTabs", "refreshForumList", "refreshPMs", "refreshProfile", "refreshSubs", "refreshThread",
};

// The device token given to the push setup; the request cases expect it in the "token" field as
// the string shown there.
const kit::Bytes kToken = { 0x01, 0x02, 0x03, 0x04, 0xaa, 0xbb, 0xcc, 0xdd, 0x10 };

class LoginScreenTest : public cqtest::ForumScreenFixture {
protected:
    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        // Only these two login routes are mapped to their real screens; watch makes the fixture
        // record these notification names in `posted`.
        mapStandardRoutes({ "lk://loginView", "lk://loginView/modal" });
        watch({ "refreshCurrentMenuTabs", "refreshForumList", "refreshPMs", "refreshProfile", "refreshSubs",
            "refreshThread", "modalLoginDisappeared" });
    }

    // Runs the loop until idle so the opened screen becomes the top screen; this returns null when
    // the top screen is not a LoginViewController.
    std::shared_ptr<LoginViewController> openLogin(bool modal)
    {
        open(modal ? "lk://loginView/modal" : "lk://loginView");
        runUntilIdle();
        return topScreen<LoginViewController>();
    }

    void fill(const std::shared_ptr<LoginViewController>& login, const std::string& username, const std::string& password)
    {
        // An empty string types nothing, so the validation cases can leave either field blank.
        if (!username.empty()) {
            typeInto(login->username(), username);
        }
        if (!password.empty()) {
            typeInto(login->password(), password);
        }
    }

    // The posted pairs after the two that every request carries.
    static Fields formOf(const cqtest::FakeRequest& request) { return request.formFields(); }

    std::shared_ptr<kit::AlertView> topAlert() { return window().topAlert(); }
};

TEST_F(LoginScreenTest, ThePushedFormShowsTwoFieldsAndSignsTheUserOutUntilItSucceeds)
{
    hub().setLoggedIn(true);
    // Opening the pushed form clears a signed-in state, as the next check shows.
    auto login = openLogin(false);
    ASSERT_NE(login, nullptr);

    EXPECT_FALSE(hub().loggedIn());
    EXPECT_EQ(login->title(), "Login");
    EXPECT_EQ(login->tabBarItem()->image(), "tabLogin.png");
    EXPECT_EQ(login->tableViewStyle(), kit::TableViewStyle::Grouped);
    EXPECT_TRUE(login->autoresizesForKeyboard());
    // Section 0 holds exactly the two text-field rows.
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "TextField", "TextField" }));
    EXPECT_EQ(login->username()->placeholder(), "User Name");
    EXPECT_FALSE(login->username()->isSecure());
    EXPECT_EQ(login->username()->autocapitalization(), kit::TextField::Capitalization::None);
    EXPECT_FALSE(login->username()->autocorrection());
    EXPECT_EQ(login->password()->placeholder(), "Password");
    EXPECT_TRUE(login->password()->isSecure());

    // Signed out, the user name takes the keyboard, and editing brings the bar buttons.
    EXPECT_TRUE(login->username()->isEditing());
    auto left = login->navigationItem().leftBarButtonItem();
    auto right = login->navigationItem().rightBarButtonItem();
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->displayTitle(), "Login");
    EXPECT_EQ(left->style(), kit::BarButtonItem::Style::Done);
    EXPECT_EQ(right->systemItem(), kit::BarButtonItem::SystemItem::Cancel);
}

TEST_F(LoginScreenTest, TheModalFormLeavesTheSignInStateAlone)
{
    hub().setLoggedIn(true);
    // Unlike the pushed form, the modal one keeps loggedIn true and does not resize for the
    // keyboard.
    auto login = openLogin(true);
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->isModal());
    EXPECT_EQ(window().modalViewControllers().size(), 1u);
    EXPECT_TRUE(hub().loggedIn());
    EXPECT_FALSE(login->autoresizesForKeyboard());
    // Signed in already: nobody takes the keyboard.
    EXPECT_FALSE(login->username()->isEditing());
}

TEST_F(LoginScreenTest, TheUserNameFieldTakesTheEditionsPlaceholder)
{
    kit::Value options = kit::Value::object();
    // This option replaces the default "User Name" placeholder.
    options.set("CQ_LOGIN_USERNAME_FIELD_TEXT", "E-mail address");
    hub().setOptions(options);
    auto login = openLogin(false);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->username()->placeholder(), "E-mail address");
}

// One validation case: what is typed into each field, an optional CQ_LOGIN_USERNAME_ERROR_TEXT
// option, and the alert message expected.
struct ValidationCase {
    const char* name;
    const char* username;
    const char* password;
    const char* errorOption; // "" for none
    const char* message;
};

// Makes gtest print a case by its name alone.
void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }

class LoginValidation : public LoginScreenTest, public testing::WithParamInterface<ValidationCase> { };

// The option replaces only the missing-user-name message. With both fields empty, the user name is
// reported first. A missing password gets the default password message even when the option is
// set.
const ValidationCase validationCases[] = {
    { "EmptyUserName", "", "s3cret", "", "You must enter your user name to login." },
    { "EmptyUserNameWithTheEditionsText", "", "s3cret", "Enter your e-mail address.", "Enter your e-mail address." },
    { "EmptyBoth", "", "", "", "You must enter your user name to login." },
    { "EmptyPassword", "alice", "", "Enter your e-mail address.", "You must enter your password to login." },
};

TEST_P(LoginValidation, AnEmptyFieldIsReportedAndNothingIsSent)
{
    const ValidationCase& c = GetParam();
    // An empty errorOption leaves the options unset.
    if (*c.errorOption) {
        kit::Value options = kit::Value::object();
        options.set("CQ_LOGIN_USERNAME_ERROR_TEXT", c.errorOption);
        hub().setOptions(options);
    }
    auto login = openLogin(false);
    ASSERT_NE(login, nullptr);
    fill(login, c.username, c.password);
    ASSERT_TRUE(pressBarButton("Login"));
    runUntilIdle();

    // A failed validation sends nothing and never shows the HUD.
    EXPECT_TRUE(transport().requests().empty());
    auto alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string> { "OK" });
    EXPECT_FALSE(login->hud()->isShown());
}

INSTANTIATE_TEST_SUITE_P(Fields, LoginValidation, testing::ValuesIn(validationCases),
    [](const testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

// One request case: whether the edition is branded, whether kToken is given to the push setup,
// whether push credentials are saved and push started, and the pairs expected after cmd, username
// and password.
struct RequestCase {
    const char* name;
    bool branded;
    bool deviceToken;
    bool pushAccount;
    Fields extra;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class LoginRequest : public LoginScreenTest, public testing::WithParamInterface<RequestCase> { };

// A branded edition adds the token and cq_b=1 only when it has a token. A multi-forum edition adds
// cq_username only with a push account, and sends no token even when it has one.
const RequestCase requestCases[] = {
    { "BrandedWithoutToken", true, false, false, {} },
    { "BrandedWithToken", true, true, false, { { "token", "<01020304 aabbccdd 10>" }, { "cq_b", "1" } } },
    { "MultiForumWithoutPush", false, false, false, {} },
    { "MultiForumWithATokenButNoPushAccount", false, true, false, {} },
    { "MultiForumWithAPushAccount", false, false, true, { { "cq_username", "pushfan" } } },
    { "MultiForumWithAPushAccountAndToken", false, true, true, { { "cq_username", "pushfan" } } },
};

TEST_P(LoginRequest, SendsTheTypedPairWithTheEditionsPushFields)
{
    const RequestCase& c = GetParam();
    cq::cqIsBranded = c.branded ? 1 : 0;
    if (c.pushAccount) {
        ASSERT_TRUE(hub().savePushCredentials("pushfan", "pushpass"));
        hub().startPush();
    }
    if (c.deviceToken) {
        hub().initPushWithToken(kToken);
    }
    // Holding keeps the login request pending, so the HUD and field state can be checked while it
    // is in flight.
    transport().setHolding(true);
    auto login = openLogin(false);
    ASSERT_NE(login, nullptr);
    // The space, '&' and '=' must come back as one password value, so the form encoding has to
    // keep them inside the field.
    fill(login, "alice", "s3 cret&x=1");
    ASSERT_TRUE(pressBarButton("Login"));
    runUntilIdle();

    auto sent = transport().requestsFor("login");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, kRequestURL);
    // The expected form is cmd, username and password in that order, followed by the case's extra
    // pairs.
    Fields expected = { { "cmd", "login" }, { "username", "alice" }, { "password", "s3 cret&x=1" } };
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(formOf(sent[0]), expected);

    EXPECT_TRUE(login->hud()->isShown());
    EXPECT_EQ(login->hud()->text(), "Logging in...");
    EXPECT_FALSE(login->username()->isEditing());
    EXPECT_FALSE(login->password()->isEditing());
}

INSTANTIATE_TEST_SUITE_P(Editions, LoginRequest, testing::ValuesIn(requestCases),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// One reply case: the reply body, which is served as application/json, and the outcome expected
// for a pushed or modal form.
struct ReplyCase {
    const char* name;
    bool modal;
    const char* reply;
    // The alert shown: title and message ("" for none; a "Parse Error"
    // message is the report alert's own).
    const char* alertTitle;
    const char* alertMessage;
    // Whether the login form is still the visible screen after the reply.
    bool formStays;
    bool signedIn;
    // The notifications expected in `posted`, in order.
    std::vector<std::string> notifications;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class LoginReply : public LoginScreenTest, public testing::WithParamInterface<ReplyCase> { };

// A non-JSON body gives a Parse Error and closes the form. success:false shows the server's
// message. An authenticated value of 0, false or absent gives the default refusal, unless the
// reply has its own message. An authenticated value of true or 1 signs in: a pushed form posts the
// refreshes, a modal one posts modalLoginDisappeared.
const ReplyCase replyCases[] = {
    { "UnreadablePushed", false, "<html>Fatal error</html>", "Parse Error", "", false, false, {} },
    { "UnreadableModal", true, "<html>Fatal error</html>", "Parse Error", "", false, false, { "modalLoginDisappeared" } },
    { "Refused", false, R"({"success":false,"message":"Wrong password."})", "Error", "Wrong password.", true, false, {} },
    { "RefusedModal", true, R"({"success":false,"message":"Wrong password."})", "Error", "Wrong password.", true, false, {} },
    { "AuthenticatedZero", false, R"({"success":true,"data":{"authenticated":0}})", "Error",
        "The user name or password was not accepted.", true, false, {} },
    { "AuthenticatedFalseWithMessage", false,
        R"({"success":true,"message":"Your account is not activated.","data":{"authenticated":false}})", "Error",
        "Your account is not activated.", true, false, {} },
    { "AuthenticatedAbsentModal", true, R"({"success":true,"data":{"username":"alice"}})", "Error",
        "The user name or password was not accepted.", true, false, {} },
    { "SuccessPushed", false, R"({"success":true,"data":{"authenticated":true,"username":"Alice A."}})", "", "", false,
        true, kRefreshes },
    { "SuccessModal", true, R"({"success":true,"data":{"authenticated":1,"username":"Alice A."}})", "", "", false, true,
        { "modalLoginDisappeared" } },
};

TEST_P(LoginReply, HandlesTheSignInReply)
{
    const ReplyCase& c = GetParam();
    // The reply is queued before the screen opens, so the first login request receives it.
    transport().replyToCommand("login", FakeReply::text(c.reply, "application/json"));
    auto login = openLogin(c.modal);
    ASSERT_NE(login, nullptr);
    fill(login, "alice", "s3cret");
    ASSERT_TRUE(pressBarButton("Login"));
    runUntilIdle();

    EXPECT_FALSE(login->hud()->isShown());
    EXPECT_EQ(posted, c.notifications);
    EXPECT_EQ(hub().loggedIn(), c.signedIn);
    auto saved = hub().credentialsForForum(kForumID);
    // Credentials are stored for the forum only on success; on failure the keychain holds no
    // account under the bundle identifier.
    if (c.signedIn) {
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->username, "alice");
        EXPECT_EQ(saved->password, "s3cret");
        EXPECT_EQ(hub().loggedInUsername(), "Alice A.");
    } else {
        EXPECT_FALSE(saved.has_value());
        EXPECT_EQ(keychain().accounts(kit::Bundle::main().identifier()).accounts, std::vector<std::string> {});
    }

    if (c.formStays) {
        EXPECT_EQ(visibleScreen(), login);
    } else {
        // A form that closes leaves a BaseScreen visible and no modal.
        EXPECT_NE(std::dynamic_pointer_cast<cqtest::BaseScreen>(visibleScreen()), nullptr) << describeScreens();
        EXPECT_TRUE(window().modalViewControllers().empty());
    }
    // After a pushed sign-in succeeds, both fields are cleared and both bar buttons removed.
    if (c.signedIn && !c.modal) {
        EXPECT_EQ(login->username()->text(), "");
        EXPECT_EQ(login->password()->text(), "");
        EXPECT_EQ(login->navigationItem().leftBarButtonItem(), nullptr);
        EXPECT_EQ(login->navigationItem().rightBarButtonItem(), nullptr);
    }

    auto alert = topAlert();
    // An empty alertTitle means no alert may be shown, and the rest of the checks are skipped.
    if (!*c.alertTitle) {
        EXPECT_EQ(alert, nullptr) << alert->describe();
        return;
    }
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), c.alertTitle);
    // An empty alertMessage (the Parse Error cases) leaves the message unchecked.
    if (*c.alertMessage) {
        EXPECT_EQ(alert->message(), c.alertMessage);
    }
    // Only a form that stays offers a retry: pressing OK puts the user name back in editing.
    if (c.formStays) {
        // The user retypes, starting with the name.
        ASSERT_TRUE(pressAlertButton("OK"));
        EXPECT_TRUE(login->username()->isEditing());
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, LoginReply, testing::ValuesIn(replyCases),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(LoginScreenTest, ABrandedSignInRegistersTheDeviceTokenOnlyWhenAccepted)
{
    hub().setForumPlatform("vb40");
    hub().setForumVersion("1.8.0");
    hub().initPushWithToken(kToken);
    // Clears earlier requests so that only requests made after this point count toward the
    // set_push_token check.
    transport().clearRequests();
    // The two replies answer the two login presses in order: first refused, then accepted.
    transport().replyToCommand("login", FakeReply::json(R"({"success":true,"data":{"authenticated":0}})"));
    transport().replyToCommand("login", FakeReply::json(R"({"success":true,"data":{"authenticated":1}})"));
    auto login = openLogin(false);
    ASSERT_NE(login, nullptr);
    fill(login, "alice", "s3cret");

    ASSERT_TRUE(pressBarButton("Login"));
    runUntilIdle();
    EXPECT_TRUE(transport().requestsFor("set_push_token").empty());
    // Dismissing the refusal alert lets the second press reach the Login button.
    ASSERT_TRUE(pressAlertButton("OK"));

    ASSERT_TRUE(pressBarButton("Login"));
    runUntilIdle();
    auto registrations = transport().requestsFor("set_push_token");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].field("token"), "<01020304 aabbccdd 10>");
}

TEST_F(LoginScreenTest, AConnectionErrorKeepsTheFormAndStoresNothing)
{
    transport().replyToCommand("login", FakeReply::connectionFailure("Host is down."));
    auto login = openLogin(true);
    ASSERT_NE(login, nullptr);
    fill(login, "alice", "s3cret");
    ASSERT_TRUE(pressBarButton("Login"));
    runUntilIdle();

    // The test expects the login request to be sent twice before the error alert appears.
    EXPECT_EQ(transport().requestsFor("login").size(), 2u);
    auto alert = topAlert();
    ASSERT_NE(alert, nullptr);
    // The transport's message is shown after a "Connection error: " prefix.
    EXPECT_EQ(alert->message(), "Connection error: Host is down.");
    EXPECT_FALSE(login->hud()->isShown());
    EXPECT_EQ(visibleScreen(), login);
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(hub().credentialsForForum(kForumID).has_value());
}

TEST_F(LoginScreenTest, TheReturnKeyMovesToTheFirstEmptyFieldAndSignsInWhenBothAreFilled)
{
    // Holding keeps the final login pending, so exactly one request is seen.
    transport().setHolding(true);
    auto login = openLogin(false);
    ASSERT_NE(login, nullptr);
    auto username = login->username();
    auto password = login->password();
    ASSERT_TRUE(username->isEditing());
    EXPECT_EQ(username->returnKeyType(), kit::TextField::ReturnKey::Next);

    // Nothing typed: the keyboard stays on the user name; no line break.
    EXPECT_FALSE(username->pressReturn());
    EXPECT_TRUE(username->isEditing());

    ASSERT_TRUE(typeInto(username, "alice"));
    EXPECT_FALSE(username->pressReturn());
    ASSERT_TRUE(password->isEditing());
    EXPECT_EQ(password->returnKeyType(), kit::TextField::ReturnKey::Go);
    EXPECT_FALSE(password->pressReturn());
    EXPECT_TRUE(password->isEditing());
    EXPECT_TRUE(transport().requests().empty());

    // With the name cleared, the password's return goes back to it, now with Go.
    username->setText("");
    ASSERT_TRUE(typeInto(password, "s3cret"));
    EXPECT_FALSE(password->pressReturn());
    ASSERT_TRUE(username->isEditing());
    EXPECT_EQ(username->returnKeyType(), kit::TextField::ReturnKey::Go);
    EXPECT_TRUE(transport().requests().empty());

    ASSERT_TRUE(typeInto(username, "alice"));
    // With both fields filled, return sends the login just as the Login button does.
    EXPECT_FALSE(username->pressReturn());
    runUntilIdle();
    auto sent = transport().requestsFor("login");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("username"), "alice");
    EXPECT_EQ(sent[0].field("password"), "s3cret");
}

TEST_F(LoginScreenTest, CancelPopsThePushedForm)
{
    auto login = openLogin(false);
    ASSERT_NE(login, nullptr);
    fill(login, "alice", "");
    ASSERT_TRUE(pressBarButton("Cancel"));
    runUntilIdle();

    EXPECT_NE(std::dynamic_pointer_cast<cqtest::BaseScreen>(visibleScreen()), nullptr) << describeScreens();
    EXPECT_EQ(kit::View::firstResponder(), nullptr);
    EXPECT_EQ(login->navigationItem().leftBarButtonItem(), nullptr);
    EXPECT_EQ(login->navigationItem().rightBarButtonItem(), nullptr);
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(transport().requests().empty());
}

TEST_F(LoginScreenTest, CancelDismissesTheModalFormAndTellsTheShell)
{
    auto login = openLogin(true);
    ASSERT_NE(login, nullptr);
    fill(login, "alice", "");
    ASSERT_TRUE(pressBarButton("Cancel"));
    runUntilIdle();

    EXPECT_TRUE(window().modalViewControllers().empty());
    EXPECT_NE(std::dynamic_pointer_cast<cqtest::BaseScreen>(visibleScreen()), nullptr) << describeScreens();
    EXPECT_EQ(posted, std::vector<std::string> { "modalLoginDisappeared" });
    EXPECT_TRUE(transport().requests().empty());
}

TEST_F(LoginScreenTest, AFormThatLeavesWhileSigningInCancelsItsRequest)
{
    transport().setHolding(true);
    // The queued reply is held, so the request stays pending.
    transport().replyToCommand("login", FakeReply::json(R"({"success":true,"data":{"authenticated":1}})"));
    auto login = openLogin(true);
    ASSERT_NE(login, nullptr);
    fill(login, "alice", "s3cret");
    ASSERT_TRUE(pressBarButton("Login"));
    runUntilIdle();
    ASSERT_EQ(transport().pendingCount(), 1u);

    // Only a weak reference is kept, so the test can see whether the screen is destroyed once
    // Cancel dismisses it.
    std::weak_ptr<LoginViewController> gone = login;
    login.reset();
    ASSERT_TRUE(pressBarButton("Cancel"));
    runUntilIdle();
    EXPECT_TRUE(gone.expired());
    // Dismissing the form cancels its pending request, leaving nothing held to release; so no
    // sign-in happens and only the modal dismissal is posted.
    EXPECT_EQ(transport().cancelledCount(), 1u);
    EXPECT_EQ(transport().releaseAllHeld(), 0u);
    runUntilIdle();
    EXPECT_FALSE(hub().loggedIn());
    EXPECT_EQ(posted, std::vector<std::string> { "modalLoginDisappeared" });
}

TEST_F(LoginScreenTest, TheOverlayCoversTheScreenOnAppearingAndAfterARotation)
{
    auto login = openLogin(false);
    ASSERT_NE(login, nullptr);
    // Portrait is checked as opened; landscape is checked after a rotation. Each time, the HUD's
    // frame must equal the screen size for that orientation.
    for (auto orientation : { kit::Orientation::Portrait, kit::Orientation::LandscapeLeft }) {
        if (orientation != kit::Orientation::Portrait) {
            ASSERT_TRUE(window().rotateTo(orientation));
        }
        const auto size = kit::Device::current().screenSize(orientation);
        EXPECT_EQ(login->hud()->frame(), (kit::Rect { 0, 0, size.width, size.height }));
    }
}

}
