/*
 * Tests the modal password prompt from the side of the screen that opens it. The fixture pushes an
 * OpenerScreen and records every notification posted under two names into received. openPrompt
 * maps the prompt route under owner, opens it with a query, removes the route again and returns
 * the prompt on top. The tests cover the prompt's layout and focus, and delivery on Done, Return
 * and Cancel. They also cover the warning on an empty Done, and the way the prompt takes its
 * notification name from the query's "message".
 */
#include "support/ScreenTest.h"

#include "reading/LoginPopupViewController.h"
#include "kit/base/NotificationCenter.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::LoginPopupViewController;

// A bare screen whose only purpose is to be recognised: topScreen<OpenerScreen>() being non-null
// means the prompt has closed.
class OpenerScreen : public kit::ViewController {
public:
    std::string typeName() const override { return "OpenerScreen"; }
};

// A forum or thread screen's side of the prompt: it maps the route, listens
// for its notification, opens the prompt and removes the route again.
class LoginPopupTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        navigator().map("lk://opener", [](const std::string&, const kit::Value&) { return std::make_shared<OpenerScreen>(); });
        open("lk://opener");
        // Both names are observed so one test can show the prompt posts under the name it was
        // given and not under the other.
        for (const char* name : { "passwordReceived", "otherScreensName" }) {
            tokens.push_back(kit::NotificationCenter::defaultCenter().addObserver(name,
                [this](const kit::Notification& n) { received.push_back({ n.name, n.object }); }));
        }
    }

    void TearDown() override
    {
        // The observer tokens are dropped before the base teardown runs, the reverse of the order
        // SetUp used.
        tokens.clear();
        ScreenTest::TearDown();
    }

    std::shared_ptr<LoginPopupViewController> openPrompt(const kit::Value& query)
    {
        // The route is mapped on every call and removed right after opening; the prompt already
        // shown stays up, so each call starts from an unmapped route.
        navigator().map("lk://loginPopup", &LoginPopupViewController::initWithNavigatorURL, kit::RouteKind::Modal, 0, &owner);
        open("lk://loginPopup", query);
        navigator().remove("lk://loginPopup", &owner);
        // Running until idle lets the modal presentation finish before the top screen is read.
        runUntilIdle();
        return topScreen<LoginPopupViewController>();
    }

    std::shared_ptr<LoginPopupViewController> openPrompt()
    {
        auto query = kit::Value::object();
        query.set("message", "passwordReceived");
        return openPrompt(query);
    }

    // Unlike topScreen, this looks at the visible screen, so it answers whether the prompt is
    // actually showing.
    bool promptIsUp() { return std::dynamic_pointer_cast<LoginPopupViewController>(visibleScreen()) != nullptr; }

    struct Received {
        std::string name;
        kit::Value object;
    };
    std::vector<Received> received;
    std::vector<kit::ObserverToken> tokens;
    // Identifies this fixture's registration so remove drops only the route mapped here.
    kit::Object owner;
};

TEST_F(LoginPopupTest, OpensAsAGroupedPasswordFormWithTheKeyboardUp)
{
    auto prompt = openPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->message(), "passwordReceived");
    EXPECT_EQ(prompt->tableViewStyle(), kit::TableViewStyle::Grouped);
    EXPECT_TRUE(prompt->autoresizesForKeyboard());
    EXPECT_FALSE(prompt->variableHeightRows());

    auto table = visibleTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->titleForHeaderInSection(0), "Password Required For Forum");
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);

    auto field = prompt->password();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholder(), "Password");
    EXPECT_TRUE(field->isSecure());
    EXPECT_EQ(field->returnKeyType(), kit::TextField::ReturnKey::Go);
    EXPECT_TRUE(field->isEditing());

    auto left = prompt->navigationItem().leftBarButtonItem();
    auto right = prompt->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->displayTitle(), "Cancel");
    EXPECT_EQ(left->style(), kit::BarButtonItem::Style::Bordered);
    EXPECT_EQ(right->displayTitle(), "Done");
    EXPECT_EQ(right->style(), kit::BarButtonItem::Style::Done);
    EXPECT_TRUE(received.empty());
}

TEST_F(LoginPopupTest, DoneAndTheReturnKeyDeliverExactlyTheTypedTextOnceAndClose)
{
    struct Case {
        const char* how;
        const char* typed;
    };
    // The spaced case shows the text is delivered untrimmed, and the "return" case takes the
    // Return key path instead of the Done button.
    for (const Case& c : { Case { "done", "x" }, Case { "done", "  pass word  " }, Case { "return", "s3cret" } }) {
        SCOPED_TRACE(std::string(c.how) + " with \"" + c.typed + "\"");
        received.clear();
        auto prompt = openPrompt();
        ASSERT_TRUE(prompt);
        ASSERT_TRUE(typeInto(prompt->password(), c.typed));
        if (std::string(c.how) == "done") {
            ASSERT_TRUE(pressBarButton("Done"));
        } else {
            EXPECT_TRUE(prompt->password()->pressReturn());
        }
        runUntilIdle();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].name, "passwordReceived");
        EXPECT_EQ(received[0].object.stringValue(), c.typed);
        EXPECT_TRUE(topScreen<OpenerScreen>());
        // Nothing of the password stays behind in the closed prompt.
        EXPECT_EQ(prompt->password()->text(), "");
        EXPECT_FALSE(prompt->password()->isEditing());

        // A late second exit (a double tap) tells the opener nothing more.
        prompt->textFieldShouldReturn(*prompt->password());
        EXPECT_EQ(received.size(), 1u);
    }
}

TEST_F(LoginPopupTest, CancelAndTheReturnKeyOnAnEmptyFieldDeliverTheEmptyText)
{
    auto prompt = openPrompt();
    ASSERT_TRUE(typeInto(prompt->password(), "typed before cancelling"));
    // Cancel delivers an empty string even though text was typed.
    ASSERT_TRUE(pressBarButton("Cancel"));
    runUntilIdle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].object.isString());
    EXPECT_EQ(received[0].object.stringValue(), "");
    EXPECT_TRUE(topScreen<OpenerScreen>());

    received.clear();
    prompt = openPrompt();
    // Return on an empty field closes and delivers an empty string, unlike Done on an empty field,
    // which warns.
    EXPECT_TRUE(prompt->password()->pressReturn());
    runUntilIdle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].object.stringValue(), "");
    EXPECT_TRUE(topScreen<OpenerScreen>());
}

TEST_F(LoginPopupTest, DoneOnAnEmptyFieldWarnsAndKeepsThePromptOpen)
{
    auto prompt = openPrompt();
    ASSERT_TRUE(pressBarButton("Done"));
    runUntilIdle();
    // The warning is read from the window's top alert, not from the screen stack.
    auto alert = window().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), "You must enter a password.");
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(pressAlertButton("OK"));
    runUntilIdle();
    // After the alert is dismissed the prompt is still the visible screen, so the user can keep
    // typing.
    EXPECT_TRUE(promptIsUp());

    // The user can still answer afterwards.
    ASSERT_TRUE(typeInto(prompt->password(), "later"));
    ASSERT_TRUE(pressBarButton("Done"));
    runUntilIdle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].object.stringValue(), "later");
}

TEST_F(LoginPopupTest, PostsOnlyUnderTheNameTheOpenerChose)
{
    auto query = kit::Value::object();
    query.set("message", "otherScreensName");
    auto prompt = openPrompt(query);
    ASSERT_TRUE(typeInto(prompt->password(), "pw"));
    ASSERT_TRUE(pressBarButton("Done"));
    runUntilIdle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].name, "otherScreensName");

    // Without a text under "message" the prompt has no name to post under:
    // it closes and tells no one, rather than posting under a name of its own.
    auto noName = kit::Value::object();
    auto numberName = kit::Value::object();
    // 54 is a number, not text, so it is treated the same as a missing "message": message() comes
    // back empty.
    numberName.set("message", 54);
    for (const auto& q : { noName, numberName }) {
        received.clear();
        prompt = openPrompt(q);
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->message(), "");
        ASSERT_TRUE(typeInto(prompt->password(), "pw"));
        ASSERT_TRUE(pressBarButton("Done"));
        runUntilIdle();
        // Only the two observed names are checked here; nothing arrives under either of them.
        EXPECT_TRUE(received.empty());
        EXPECT_TRUE(topScreen<OpenerScreen>());
    }
}

}
