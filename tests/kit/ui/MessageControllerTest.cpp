/*
 * Tests MessageController, a composer of titled fields plus a body that hands its fields to a
 * delegate on Send and reports cancels to it. The fixture presents each composer modally, inside a
 * navigation controller, from a root set in the test window, and a Receiver delegate records what
 * was sent and how often cancel fired. The cases cover when Send is enabled, what Send hands over
 * and then locks, how recipients are split, which view gets the keyboard on appearing, and when
 * Cancel asks first.
 */
#include "support/ScreenTest.h"

#include "kit/ui/ActivityLabel.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"

#include <string>
#include <vector>

namespace {

using kit::MessageController;
using kit::MessageField;
using Fields = std::vector<std::shared_ptr<MessageField>>;

// Keeps every batch of fields that Send hands over and counts cancels, so a test can check both
// how often and with what the composer calls its delegate.
struct Receiver : kit::MessageControllerDelegate {
    std::vector<Fields> sent;
    int cancels = 0;
    void composeController(MessageController&, const Fields& fields) override { sent.push_back(fields); }
    void composeControllerWillCancel(MessageController&) override { ++cancels; }
};

class MessageControllerTest : public cqtest::ScreenTest {
protected:
    // Every open() presents from this root, so it must be the window's root before any test opens
    // a composer.
    void SetUp() override
    {
        ScreenTest::SetUp();
        root = std::make_shared<kit::ViewController>();
        window().setRootViewController(root);
    }

    // A private-message composer, presented as the screens present it.
    std::shared_ptr<MessageController> open(std::string to = {}, std::string body = {})
    {
        auto composer = std::make_shared<MessageController>();
        auto toField = MessageField::recipients("To", true);
        toField->setPlaceholder("Separate recipients with ;");
        toField->setText(std::move(to));
        composer->setFields({ toField, MessageField::subject("Subject", true) });
        composer->setBody(std::move(body));
        // Every composer opened in one test reports to the fixture's single Receiver, so its sent
        // and cancels build up across the test.
        composer->setDelegate(receiver);
        root->presentModalViewController(kit::NavigationController::withRoot(composer), true);
        return composer;
    }

    // Send is the right bar button of the composer's navigation item, and this reads its enabled
    // state without pressing it.
    static bool sendEnabled(MessageController& c) { return c.navigationItem().rightBarButtonItem()->isEnabled(); }

    std::shared_ptr<kit::ViewController> root;
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
};

TEST_F(MessageControllerTest, SendIsEnabledOnlyWhileEveryRequiredFieldAndTheBodyHoldText)
{
    struct Case {
        const char* to;
        const char* subject;
        const char* body;
        bool enabled;
    };
    // Each row starts from an empty composer. Send is enabled only when To yields at least one
    // name after splitting, Subject holds non-blank text and the body is not blank; for example "
    // ; ;" splits to no names and so keeps Send disabled.
    const Case cases[] = {
        { "", "", "", false },
        { "bob", "Hi", "", false },
        { "bob", "Hi", " \n ", false },
        { "bob", "", "text", false },
        { "bob", "  ", "text", false },
        { " ; ;", "Hi", "text", false },
        { "bob", "Hi", "text", true },
        { ";bob;", "Hi", "text", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.to) + "|" + c.subject + "|" + c.body);
        auto composer = open();
        EXPECT_FALSE(sendEnabled(*composer));
        // Empty strings are skipped rather than typed, so that field stays exactly as it was
        // opened.
        if (*c.to) typeInto(composer->fieldView(0), c.to);
        if (*c.subject) typeInto(composer->fieldView(1), c.subject);
        if (*c.body) composer->textEditor()->type(c.body);
        EXPECT_EQ(sendEnabled(*composer), c.enabled);
        // send() returns whether it actually sent, so it has to agree with the button's state in
        // every row.
        EXPECT_EQ(composer->send(), c.enabled);
        root->dismissModalViewController(false);
    }

    // A field that is not required may stay empty.
    auto composer = std::make_shared<MessageController>();
    composer->setFields({ MessageField::text("Note") });
    composer->textEditor()->type("body");
    EXPECT_TRUE(composer->hasRequiredText());
}

TEST_F(MessageControllerTest, SendHandsOverTheFieldsInOrderThenTheBodyOnce)
{
    auto composer = open("bob", "[QUOTE]hi[/QUOTE]\n\n");
    typeInto(composer->fieldView(0), "; alice");
    typeInto(composer->fieldView(1), "Lunch");
    EXPECT_EQ(composer->title(), "Lunch") << "the subject titles the composer";
    ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));

    ASSERT_EQ(receiver->sent.size(), 1u);
    // The delegate gets To, then Subject, then the body as a field with an empty title. To's text
    // is the prefilled "bob" joined with the typed "; alice".
    const Fields& fields = receiver->sent[0];
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0]->title(), "To");
    EXPECT_EQ(fields[0]->text(), "bob; alice");
    EXPECT_EQ(fields[0]->recipients(), (std::vector<std::string> { "bob", "alice" }));
    EXPECT_EQ(fields[1]->text(), "Lunch");
    EXPECT_EQ(fields[2]->title(), "");
    EXPECT_EQ(fields[2]->text(), "[QUOTE]hi[/QUOTE]\n\n");
    EXPECT_EQ(composer->fields()[0]->text(), "bob") << "the composer's own fields are not changed";

    // While the activity view is up, the text counts as in flight: Send is disabled and send()
    // refuses.
    ASSERT_TRUE(composer->isShowingActivity());
    EXPECT_EQ(composer->activityView()->text(), "Sending...");
    EXPECT_FALSE(sendEnabled(*composer));
    EXPECT_FALSE(composer->send()) << "the same text is not sent twice";
    EXPECT_EQ(receiver->sent.size(), 1u);

    // After a failure the receiver gives Send back.
    composer->showActivityView(false);
    EXPECT_FALSE(composer->isShowingActivity());
    EXPECT_TRUE(sendEnabled(*composer));
    EXPECT_TRUE(composer->send());
    EXPECT_EQ(receiver->sent.size(), 2u);
}

TEST_F(MessageControllerTest, RecipientsAreSplitOnSemicolons)
{
    // Spaces around each name are trimmed and empty pieces dropped, so " bob ; alice;" gives two
    // names and ";; ;" gives none, while the space inside "a b" stays.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        { "bob", { "bob" } },
        { " bob ; alice;", { "bob", "alice" } },
        { "a b;c", { "a b", "c" } },
        { ";; ;", {} },
        { "", {} },
    };
    for (const auto& [text, names] : cases) {
        EXPECT_EQ(MessageField::splitRecipients(text), names) << text;
    }
}

TEST_F(MessageControllerTest, AppearingGivesTheKeyboardToTheFirstEmptyFieldElseTheChosenOne)
{
    auto composer = open("bob");
    EXPECT_TRUE(composer->fieldView(1)->isFirstResponder());
    root->dismissModalViewController(false);

    composer = std::make_shared<MessageController>();
    auto to = MessageField::recipients("To", true);
    to->setText("bob");
    auto subject = MessageField::subject("Subject", true);
    subject->setText("Re: lunch");
    composer->setFields({ to, subject });
    composer->setBody("quote");
    // Index 2 lies past the two fields and so names the body's text editor. It applies here
    // because no field is left empty.
    composer->setFirstResponderIndex(2);
    EXPECT_EQ(composer->title(), "Re: lunch");
    root->presentModalViewController(kit::NavigationController::withRoot(composer), true);
    EXPECT_TRUE(composer->textEditor()->isFirstResponder());
    EXPECT_TRUE(sendEnabled(*composer));
}

TEST_F(MessageControllerTest, CancelAsksOnlyAfterTypingAndOnlyYesCancels)
{
    // Prefilled and untouched: closes at once.
    auto composer = open("bob", "quote");
    ASSERT_TRUE(pressBarButton("Cancel"));
    EXPECT_EQ(receiver->cancels, 1);
    EXPECT_TRUE(window().modalViewControllers().empty());

    composer = open();
    composer->textEditor()->type("draft");
    ASSERT_TRUE(pressBarButton("Cancel"));
    auto alert = window().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Are you sure you want to cancel?");
    ASSERT_TRUE(pressAlertButton("No"));
    EXPECT_EQ(receiver->cancels, 1);

    // An alert that goes away without a press is no "Yes", and nothing that
    // backs out of it by its cancel button presses "Yes".
    ASSERT_TRUE(pressBarButton("Cancel"));
    // A negative cancelButtonIndex means no button is the alert's cancel button, so dismissing the
    // alert from outside cannot count as Yes, and the composer stays presented.
    EXPECT_LT(window().topAlert()->cancelButtonIndex(), 0);
    window().dismissAllPresented();
    EXPECT_EQ(receiver->cancels, 1);
    EXPECT_EQ(window().modalViewControllers().size(), 1u);

    ASSERT_TRUE(pressBarButton("Cancel"));
    // Only Yes calls the delegate's cancel and takes the composer off the modal stack.
    ASSERT_TRUE(pressAlertButton("Yes"));
    EXPECT_EQ(receiver->cancels, 2);
    EXPECT_TRUE(window().modalViewControllers().empty());
}

}
