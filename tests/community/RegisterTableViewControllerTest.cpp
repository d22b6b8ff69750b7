/*
 * Tests the registration form end to end against a fake transport, plus the date helper behind its
 * birthday field. Each test queues a "register" reply that carries the form data, opens the form
 * route, and then fills and submits the fields. Form-data loads and registrations share the
 * command name, so registrations are picked out by their username field. Device settings such as
 * time zone and custom input views are set per test to steer how the birthday is entered and what
 * time zone is sent. A form is closed with popScreen before the next case opens another.
 */
#include "CommunityFixture.h"

#include "community/BirthdayText.h"
#include "community/RegisterRulesViewController.h"
#include "community/RegisterTableViewController.h"
#include "kit/base/Device.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/Toolbar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::BirthdayText;
using cq::RegisterTableViewController;
using cqtest::FakeReply;

// Form data without a birthday field; kFormDataWithBirthday asks for one, which adds a fifth text
// field.
const char* kFormData = R"({"success":true,"ads":0,"data":{"birthday":false,"rules":"<p>Be kind.</p>"}})";
const char* kFormDataWithBirthday = R"({"success":true,"data":{"birthday":true,"rules":"<p>Be kind.</p>"}})";

class RegisterFormTest : public cqtest::CommunityFixture {
protected:
    // The user is signed in and then marked logged out, so the form always opens signed out and a
    // test can check that registering does not sign anyone in.
    void SetUp() override
    {
        CommunityFixture::SetUp();
        signIn("vb40");
        hub().setLoggedIn(false);
        mapStandardRoutes({ "lk://registerTableView", "lk://registerRulesView" });
    }

    std::shared_ptr<RegisterTableViewController> openForm(const char* formData = kFormData)
    {
        transport().replyToCommand("register", FakeReply::json(formData));
        open("lk://registerTableView");
        runUntilIdle();
        return topScreen<RegisterTableViewController>();
    }

    // The defaults pass every check when the form has no birthday field. Cases override single
    // members with designated initializers to break exactly one rule.
    struct Entries {
        std::string username = "newbie";
        std::string password = "s3cret";
        std::string confirm = "s3cret";
        std::string email = "newbie@example.com";
        std::string birthday = "";
        bool agree = true;
    };

    void fill(const std::shared_ptr<RegisterTableViewController>& form, const Entries& entries)
    {
        typeInto(form->username(), entries.username);
        typeInto(form->password(), entries.password);
        typeInto(form->passwordConfirm(), entries.confirm);
        typeInto(form->email(), entries.email);
        // The birthday exists only when the form data asks for it, and its text is set directly,
        // bypassing any date wheel.
        if (form->birthday())
            form->birthday()->setText(entries.birthday);
        // The agree switch starts off, so one toggle turns it on, and leaving it untouched means
        // not agreed.
        if (entries.agree)
            form->agree()->toggle();
    }

    // The form-data request is also sent as "register" but has no username, so keeping only
    // requests with a username leaves the actual registrations.
    std::vector<cqtest::FakeRequest> registrations()
    {
        std::vector<cqtest::FakeRequest> out;
        for (const auto& request : transport().requestsFor("register"))
            if (request.field("username"))
                out.push_back(request);
        return out;
    }
};

// Holding the reply lets the test check the form before its data arrives. At that point the
// request carries only the command, and there is neither a Register button nor any section.
TEST_F(RegisterFormTest, TheFormIsBuiltFromTheForumsAnswer)
{
    transport().replyToCommand("register", FakeReply::json(kFormDataWithBirthday));
    transport().setHolding(true);
    open("lk://registerTableView");
    auto form = topScreen<RegisterTableViewController>();
    ASSERT_TRUE(form);
    EXPECT_EQ(formOf(last()), (Fields { { "cmd", "register" } }));
    EXPECT_FALSE(form->navigationItem().rightBarButtonItem()) << "no Register button before the form data";
    EXPECT_TRUE(sections().empty());

    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_EQ(form->title(), "Register");
    EXPECT_EQ(form->tableViewStyle(), kit::TableViewStyle::Grouped);
    EXPECT_EQ(sections(), (std::vector<std::string> {
                              "Login Details: TextField, TextField, TextField, TextField, TextField",
                              "Forum Rules: Forum Rules, Agree To The Rules",
                          }));
    ASSERT_TRUE(form->navigationItem().rightBarButtonItem());
    EXPECT_EQ(form->navigationItem().rightBarButtonItem()->title(), "Register");
    EXPECT_TRUE(form->password()->isSecure());
    EXPECT_FALSE(form->agree()->isOn());
    EXPECT_EQ(form->email()->keyboardType(), kit::TextField::Keyboard::Email);

    // Return moves through the login details.
    typeInto(form->username(), "a");
    form->username()->pressReturn();
    EXPECT_TRUE(form->password()->isEditing());
    form->password()->pressReturn();
    form->passwordConfirm()->pressReturn();
    EXPECT_TRUE(form->email()->isEditing());
    form->email()->pressReturn();
    EXPECT_FALSE(form->email()->isEditing());
}

// A refused form-data reply shows its message as an error and leaves the form with no sections and
// no way to register.
TEST_F(RegisterFormTest, AFailedFormDataReplyLeavesAnEmptyFormWithoutRegister)
{
    auto form = openForm(R"({"success":false,"message":"Registration is closed."})");
    ASSERT_TRUE(form);
    EXPECT_EQ(alertText(), "Error: Registration is closed.");
    EXPECT_FALSE(form->navigationItem().rightBarButtonItem());
    EXPECT_TRUE(sections().empty());
}

// A pull asks again only while the form is missing. Once the form is shown, the request count
// stays at two and typed text survives the pull.
TEST_F(RegisterFormTest, AFormThatDidNotComeIsAskedForAgainByAPullAndAShownFormStays)
{
    auto form = openForm(R"({"success":false,"message":"Try later."})");
    ASSERT_TRUE(form);
    ASSERT_TRUE(pressAlertButton("OK"));
    transport().clearRepliesToCommand("register");
    transport().replyToCommand("register", FakeReply::json(kFormData));
    ASSERT_TRUE(pullToRefresh());
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("register").size(), 2u);
    ASSERT_TRUE(form->username());

    // Pulled again, the form keeps what was typed.
    typeInto(form->username(), "newbie");
    ASSERT_TRUE(pullToRefresh());
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("register").size(), 2u);
    EXPECT_EQ(form->username()->text(), "newbie");
}

// Each case opens a fresh form with a birthday field, fills it and presses Register. Only the
// first broken rule is reported and nothing is sent. Blank means whitespace only ("   ", "\n").
// Passwords are compared exactly, so a trailing space is a mismatch. The birthday must be a real
// past day ("02/29/1996" passes because 1996 is a leap year).
TEST_F(RegisterFormTest, EntriesAreCheckedInOrderAndTheFirstFailureStopsTheRegistration)
{
    struct Case {
        const char* name;
        Entries entries;
        const char* alert;
    } cases[] = {
        { "BlankUserName", { .username = "   " }, "You must enter a value for the User Name field." },
        { "NoPassword", { .password = "", .confirm = "" }, "You must enter a value for the Password field." },
        { "NoConfirmation", { .confirm = "" }, "You must enter a value for the Confirm Password field." },
        { "NoEmail", { .email = "\n" }, "You must enter a value for the Email Address field." },
        { "TrailingSpaceDiffers", { .confirm = "s3cret " }, "The passwords entered must match." },
        { "NoBirthday", { .birthday = "" }, "You must enter a value for the Birthday field." },
        { "NoSuchMonth", { .birthday = "13/01/1990" }, "The Birthday field must hold a past date in the format MM/DD/YYYY." },
        { "NoSuchDay", { .birthday = "02/30/1990" }, "The Birthday field must hold a past date in the format MM/DD/YYYY." },
        { "Future", { .birthday = "01/01/2999" }, "The Birthday field must hold a past date in the format MM/DD/YYYY." },
        { "Words", { .birthday = "yesterday" }, "The Birthday field must hold a past date in the format MM/DD/YYYY." },
        { "RulesNotAgreed", { .birthday = "02/29/1996", .agree = false }, "You must agree to the forum's rules and regulations." },
    };
    // With custom input views off, the birthday is a typed text field, so invalid text can reach
    // the checks.
    kit::Device::current().customInputViews = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = openForm(kFormDataWithBirthday);
        ASSERT_TRUE(form);
        fill(form, c.entries);
        ASSERT_TRUE(pressBarButton("Register"));
        EXPECT_EQ(alertText(), std::string("Error: ") + c.alert);
        EXPECT_TRUE(registrations().empty());
        // After a failed check no field is left editing.
        EXPECT_FALSE(form->username()->isEditing());
        pressAlertButton("OK");
        popScreen();
    }
}

// On "vb40" the form sends only the "password_md5" digest. On "phpbb30" it sends only the plain
// password. Neither sends the confirmation or the agree switch, and there is no birthday because
// kFormData does not ask for one.
TEST_F(RegisterFormTest, VBulletinGetsOnlyThePasswordsDigestAndOthersOnlyThePassword)
{
    struct Case {
        const char* platform;
        Fields sent;
    } cases[] = {
        { "vb40", { { "cmd", "register" }, { "username", "newbie" }, { "password_md5", "331659BD4ACEFF86FE9DF3DD6D6A4515" },
                      { "email", "newbie@example.com" }, { "timezone", "0" }, { "timezoneoffset", "0" },
                      { "timezone_name", "UTC" } } },
        { "phpbb30", { { "cmd", "register" }, { "username", "newbie" }, { "password", "s3cret" },
                         { "email", "newbie@example.com" }, { "timezone", "0" }, { "timezoneoffset", "0" },
                         { "timezone_name", "UTC" } } },
    };
    // Time zone offset zero gives "0" for both hour fields, so the expected field sets are fixed.
    kit::Device::current().timeZoneOffsetSeconds = 0;
    kit::Device::current().timeZoneName = "UTC";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        hub().setForumPlatform(c.platform);
        transport().clearRequests();
        auto form = openForm();
        ASSERT_TRUE(form);
        fill(form, {});
        ASSERT_TRUE(pressBarButton("Register"));
        ASSERT_EQ(registrations().size(), 1u);
        EXPECT_EQ(formOf(registrations().front()), c.sent);
        popScreen();
    }
}

// The offset in seconds is divided by 3600 and truncated toward zero. For example, 19800 / 3600 =
// 5.5 sends "5", and -12600 / 3600 = -3.5 sends "-3", not "-4". Both "timezone" and
// "timezoneoffset" carry the same hours, and the zone name and birthday go along unchanged.
TEST_F(RegisterFormTest, TheTimeZoneTravelsInWholeHoursTruncatedTowardZero)
{
    struct Case {
        int offset;
        const char* name;
        const char* hours;
    } cases[] = {
        { 19800, "Asia/Kolkata", "5" },
        { -12600, "America/St_Johns", "-3" },
        { 7200, "Europe/Berlin", "2" }, // summer time counts in
        { -36000, "Pacific/Honolulu", "-10" },
    };
    for (const auto& c : cases) {
        kit::Device::current().timeZoneOffsetSeconds = c.offset;
        kit::Device::current().timeZoneName = c.name;
        transport().clearRequests();
        auto form = openForm(kFormDataWithBirthday);
        ASSERT_TRUE(form);
        fill(form, { .birthday = "07/04/1980" });
        ASSERT_TRUE(pressBarButton("Register"));
        ASSERT_EQ(registrations().size(), 1u) << c.name;
        const auto sent = registrations().front();
        EXPECT_EQ(sent.field("timezone"), c.hours) << c.name;
        EXPECT_EQ(sent.field("timezoneoffset"), c.hours) << c.name;
        EXPECT_EQ(sent.field("timezone_name"), c.name);
        EXPECT_EQ(sent.field("birthday"), "07/04/1980");
        popScreen();
    }
}

// While the registration is held, Register is disabled. Neither a second tap nor a direct call to
// registerPressed sends another request, and a refusal enables the button again.
TEST_F(RegisterFormTest, RegisterIsTakenAwayWhileTheRegistrationRunsAndGivenBackAfterAFailure)
{
    transport().replyToCommand("register", FakeReply::json(kFormData));
    transport().replyToCommand("register", FakeReply::json(R"({"success":false,"message":"Name taken."})"));
    open("lk://registerTableView");
    runUntilIdle();
    auto form = topScreen<RegisterTableViewController>();
    ASSERT_TRUE(form);
    fill(form, {});
    transport().setHolding(true);
    ASSERT_TRUE(pressBarButton("Register"));
    auto button = form->navigationItem().rightBarButtonItem();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->sendAction()) << "a second tap registers nothing more";
    form->registerPressed();
    EXPECT_EQ(registrations().size(), 1u);

    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_EQ(alertText(), "Error: Name taken.");
    EXPECT_TRUE(button->isEnabled());
}

// Each success shows a "Complete:" alert whose text depends on "emailverify", and it stores the
// reply's "ads" value on the hub. Pressing OK closes the form back to the base screen.
TEST_F(RegisterFormTest, ASuccessThanksTheUserAndClosesTheForm)
{
    struct Case {
        const char* data;
        const char* message;
    } cases[] = {
        { R"({"emailverify":true})", "Thank you for registering with the forum.  An Email has been dispatched with "
                                     "instructions on how to activate your account." },
        { R"({"emailverify":false})", "Thank you for registering with the forum - you can now log into your account." },
    };
    transport().replyToCommand("register", FakeReply::json(kFormData));
    for (const auto& c : cases)
        transport().replyToCommand("register", FakeReply::json(std::string(R"({"success":true,"ads":6,"data":)") + c.data + "}"));
    for (const auto& c : cases) {
        open("lk://registerTableView");
        runUntilIdle();
        auto form = topScreen<RegisterTableViewController>();
        ASSERT_TRUE(form);
        fill(form, {});
        ASSERT_TRUE(pressBarButton("Register"));
        runUntilIdle();
        EXPECT_EQ(alertText(), std::string("Complete: ") + c.message);
        EXPECT_EQ(hub().showAds(), 6);
        EXPECT_FALSE(hub().loggedIn()) << "registering signs no one in";
        ASSERT_TRUE(pressAlertButton("OK"));
        runUntilIdle();
        EXPECT_TRUE(topScreen<cqtest::BaseScreen>());
    }
}

// With custom input views on, the birthday uses a date wheel in date mode, and picked times are
// shown as days in the device zone, one hour behind UTC here. Time 0 is midnight UTC on
// 01/01/1970, which is 23:00 on 12/31/1969 locally. Adding 3600 + 43200 seconds, thirteen hours,
// to the second pick moves it into the next local day.
TEST_F(RegisterFormTest, TheBirthdayIsPickedOnADateWheelWhereFieldsHaveTheirOwnInput)
{
    kit::Device::current().timeZoneOffsetSeconds = -3600;
    auto form = openForm(kFormDataWithBirthday);
    ASSERT_TRUE(form);
    auto field = form->birthday();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholder(), "Birthday");
    auto wheel = std::dynamic_pointer_cast<kit::DatePicker>(field->inputView());
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->mode(), kit::DatePicker::Mode::Date);

    ASSERT_TRUE(field->tap());
    ASSERT_TRUE(wheel->pick(0));
    EXPECT_EQ(field->text(), "12/31/1969") << "the day in the device's time zone";
    ASSERT_TRUE(wheel->pick(951782400)); // 2000-02-29, noon in the zone
    EXPECT_EQ(field->text(), "02/28/2000");
    ASSERT_TRUE(wheel->pick(951782400 + 3600 + 43200));
    EXPECT_EQ(field->text(), "02/29/2000");

    // The wheel's accessory toolbar has a Done button that ends editing.
    auto bar = std::dynamic_pointer_cast<kit::Toolbar>(field->inputAccessoryView());
    ASSERT_TRUE(bar);
    auto done = bar->itemTitled("Done");
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->sendAction());
    EXPECT_FALSE(field->isEditing());
}

// Without custom input views the field has no input view. Its placeholder spells out the format,
// and it uses a numbers-and-punctuation keyboard.
TEST_F(RegisterFormTest, WithoutOwnInputTheBirthdayIsTyped)
{
    kit::Device::current().customInputViews = false;
    auto form = openForm(kFormDataWithBirthday);
    ASSERT_TRUE(form && form->birthday());
    EXPECT_EQ(form->birthday()->placeholder(), "Birthday (Format: MM/DD/YYYY)");
    EXPECT_FALSE(form->birthday()->inputView());
    EXPECT_EQ(form->birthday()->keyboardType(), kit::TextField::Keyboard::NumbersAndPunctuation);
}

// The rules open on their own page as HTML against the forum's base URL. Script in the rules is
// not run, and tapping a "javascript:" link opens nothing. The second form-data reply has no
// rules, which gives an empty page.
TEST_F(RegisterFormTest, TheRulesOpenOnAPageOfTheirOwnAndTheirLinksOnlyAsContent)
{
    transport().replyToCommand("register", FakeReply::json(R"({"success":true,"data":{"birthday":false,
        "rules":"<p>Be kind.</p><a href=\"javascript:steal()\">x</a><script>steal()</script>"}})"));
    transport().replyToCommand("register", FakeReply::json(R"({"success":true,"data":{}})"));
    open("lk://registerTableView");
    runUntilIdle();
    auto form = topScreen<RegisterTableViewController>();
    ASSERT_TRUE(form);
    ASSERT_TRUE(tapRowTitled("Forum Rules"));
    auto rules = topScreen<cq::RegisterRulesViewController>();
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->title(), "Forum Rules");
    EXPECT_EQ(navigator().URLForViewController(*rules), "lk://registerRulesView");
    auto web = rules->webView();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->baseURL(), std::string(kForumURL) + "/");
    EXPECT_NE(web->html().find("Be kind."), std::string::npos);
    EXPECT_TRUE(web->evaluatedScripts().empty());

    EXPECT_FALSE(web->tapLink("javascript:steal()"));
    EXPECT_TRUE(topScreen<cq::RegisterRulesViewController>()) << "nothing opened";
    pressBack();

    // Form data without rules gives an empty page.
    popScreen();
    open("lk://registerTableView");
    runUntilIdle();
    ASSERT_TRUE(tapRowTitled("Forum Rules"));
    rules = topScreen<cq::RegisterRulesViewController>();
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->webView()->html(), "");
}

// With "today" fixed at 03/01/2024, today itself is valid but the next day is not. Leap days count
// only in leap years, one-digit months and days and surrounding spaces are accepted, and 1899,
// month 00, April 31, dashes, two-digit years and empty text fail.
TEST(BirthdayTextTest, DatesRoundTripAndOnlyRealPastDaysPass)
{
    const BirthdayText::Date today { 2024, 3, 1 };
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        { "02/29/2024", true }, { "02/29/2023", false }, { "03/01/2024", true }, { "03/02/2024", false },
        { "1/5/1990", true }, { " 12/31/1999 ", true }, { "12/31/1899", false }, { "00/10/1990", false },
        { "04/31/1990", false }, { "4-1-1990", false }, { "04/01/90", false }, { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BirthdayText::isValidBirthday(c.text, today), c.valid) << c.text;
    // Turning a day count into a date and back must give the same count, for negative, zero and
    // positive values.
    for (long long days : { -719468LL, -1LL, 0LL, 11016LL, 19782LL })
        EXPECT_EQ(BirthdayText::daysOf(BirthdayText::dateOfDays(days)), days);
    EXPECT_EQ(BirthdayText::format(0, 0), "01/01/1970");
}

}
