/*
 * Exercises the forum message composer end to end: each test opens a composer through the fixture,
 * drives it through its bar items, text fields, alerts, action sheets and popovers, and then
 * checks the composer's state together with what the fixture's receiver recorded (sent field
 * arrays, cancels, deletes). The helper class adds a builder for prefix lists, a lookup of
 * segmented controls by title, and a round trip through the advanced screen that inserts a web
 * link. Several tests set the idiom and orientation on kit::Device::current() before creating a
 * composer, because the toolbar layout and the kind of prefix chooser both follow them.
 */
#include "ComposerFixture.h"

#include "composer/CQMessageAdvancedController.h"
#include "composer/CQPrefixPickerController.h"

#include "kit/base/Device.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/Popover.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/TextField.h"

#include <gtest/gtest.h>

namespace {

using cq::CQMessageController;
using cqtest::ComposerFixture;

// Composer fixture plus helpers shared by the tests below; none of them keep state of their own.
class ComposerTest : public ComposerFixture {
protected:
    // Builds an array of objects keyed "prefixid" and "prefixcaption" in the order given. Wheel
    // rows and the indices the composer reports as chosen follow that order, so a list led by
    // kNoPrefixID shifts every real prefix down by one row.
    static kit::Value prefixList(std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        kit::Value list = kit::Value::array();
        kit::Array items;
        for (const auto& [id, caption] : entries) {
            kit::Value entry = kit::Value::object();
            entry.set("prefixid", id);
            entry.set("prefixcaption", caption);
            items.push_back(entry);
        }
        return kit::Value(items);
    }

    // The segmented control titled `title` among the views of the sheet's or picker's content.
    static std::shared_ptr<kit::SegmentedControl> segment(const std::shared_ptr<kit::View>& root, const std::string& title)
    {
        // Only direct subviews are searched, and only segment 0's title is compared. A null result
        // is how the phone test checks that a required prefix offers no Cancel control.
        for (const auto& sub : root->subviews()) {
            auto control = std::dynamic_pointer_cast<kit::SegmentedControl>(sub);
            if (control && control->titleForSegment(0) == title) {
                return control;
            }
        }
        return nullptr;
    }

    // Opens the advanced screen, inserts a web link there and comes back.
    void insertLink(const std::shared_ptr<CQMessageController>& composer, const std::string& url)
    {
        // A failing ASSERT here returns from this helper only, not from the calling test. The
        // steps are open Advanced, tap the Web Link row, fill the alert's text field, confirm, and
        // land back on the composer.
        ASSERT_TRUE(composer->advancedItem()->sendAction());
        ASSERT_TRUE(topScreen<cq::CQMessageAdvancedController>());
        ASSERT_TRUE(tapRowTitled("Web Link"));
        auto alert = window().topAlert();
        ASSERT_TRUE(alert && alert->textField());
        alert->textField()->setText(url);
        ASSERT_TRUE(pressAlertButton("OK"));
        ASSERT_EQ(visibleScreen(), composer);
    }
};

TEST_F(ComposerTest, PostTypesTitleTheComposer)
{
    // The last case uses a type with no named constant, which falls back to "New Message".
    const std::pair<int, const char*> cases[] = {
        { CQMessageController::kReply, "New Reply" },
        { CQMessageController::kEdit, "Edit Post" },
        { CQMessageController::kReport, "Report Post" },
        { CQMessageController::kConversationReply, "New Reply" },
        { 4, "New Message" },
    };
    for (const auto& [type, title] : cases) {
        // Each case builds the controller directly rather than through openComposer, so only its
        // title logic is exercised and no screen is presented.
        auto composer = CQMessageController::initWithForumID(kForumID, kThreadID);
        composer->setPostType(type);
        EXPECT_EQ(composer->title(), title) << type;
        EXPECT_EQ(composer->postType(), type);
    }

    // A new thread keeps the toolkit's title, then the subject's text.
    auto composer = openNewThread();
    EXPECT_EQ(composer->title(), "New Message");
    // Once a new thread has a subject, that text replaces the title.
    typeInto(composer->fieldView(0), "Lenses");
    EXPECT_EQ(composer->title(), "Lenses");
}

TEST_F(ComposerTest, CreationStampsTheIdsAndTheStartTimeOnce)
{
    auto composer = openComposer();
    EXPECT_EQ(composer->forumID(), kForumID);
    EXPECT_EQ(composer->threadID(), kThreadID);
    EXPECT_EQ(composer->postStartTime(), 1700000000) << "whole seconds of the wall clock";
    // The clock is moved 90 seconds forward before the advanced screen is created, so an unchanged
    // stamp below shows it was taken once, at creation, and then copied into the advanced
    // controller.
    kit::setWallClock([] { return kNow + 90; });
    insertLink(composer, "https://example.org");
    EXPECT_EQ(composer->postStartTime(), 1700000000);
    EXPECT_EQ(composer->ac()->postStartTime(), 1700000000) << "uploads carry the composer's stamp";
    // A new thread is opened without a thread id, so its threadID is falsy.
    EXPECT_FALSE(openNewThread()->threadID());
}

TEST_F(ComposerTest, ToolbarHoldsAdvancedAndSendSizedByDeviceAndOrientation)
{
    struct Case {
        kit::Idiom idiom;
        kit::Orientation orientation;
        kit::Size size;
        const char* advanced;
    };
    // Phone portrait is the only case that narrows the toolbar to 90 wide and shortens the
    // Advanced title to "+"; phone landscape is 130 by 32.01; the tablet keeps 150 by 44.01 in
    // both orientations.
    const Case cases[] = {
        { kit::Idiom::Tablet, kit::Orientation::Portrait, { 150, 44.01 }, "Advanced" },
        { kit::Idiom::Tablet, kit::Orientation::LandscapeLeft, { 150, 44.01 }, "Advanced" },
        { kit::Idiom::Phone, kit::Orientation::Portrait, { 90, 44.01 }, "+" },
        { kit::Idiom::Phone, kit::Orientation::LandscapeRight, { 130, 32.01 }, "Advanced" },
    };
    for (const auto& c : cases) {
        kit::Device::current().idiom = c.idiom;
        kit::Device::current().orientation = c.orientation;
        auto composer = CQMessageController::initWithForumID(kForumID, kThreadID);
        const auto& right = composer->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(right);
        EXPECT_EQ(right->customView(), composer->toolbar());
        // The toolbar, placed as the right bar item's custom view, is expected to carry tag 5.
        EXPECT_EQ(composer->toolbar()->tag(), 5);
        EXPECT_EQ(composer->toolbar()->frame().size(), c.size);
        EXPECT_EQ(composer->toolbar()->frame().y, 0.01);
        ASSERT_EQ(composer->toolbar()->items().size(), 2u);
        EXPECT_EQ(composer->toolbar()->items()[0]->title(), c.advanced);
        EXPECT_EQ(composer->toolbar()->items()[1]->title(), "Send");
        EXPECT_EQ(composer->toolbar()->items()[1]->style(), kit::BarButtonItem::Style::Done);
        EXPECT_EQ(composer->navigationItem().leftBarButtonItem()->displayTitle(), "Cancel");
    }
}

TEST_F(ComposerTest, RotatingThePhoneRetitlesAdvancedAndResizesTheToolbar)
{
    auto composer = openComposer();
    EXPECT_EQ(composer->advancedItem()->title(), "+");
    kit::Device::current().orientation = kit::Orientation::LandscapeLeft;
    // The device orientation is set first because the rotation callback reads the current
    // orientation, not the one it is passed. In landscape the toolbar moves to y -1, whereas
    // creation places it at 0.01.
    composer->didRotateFromInterfaceOrientation(kit::Orientation::Portrait);
    EXPECT_EQ(composer->advancedItem()->title(), "Advanced");
    EXPECT_EQ(composer->toolbar()->frame().size(), (kit::Size { 130, 32.01 }));
    EXPECT_EQ(composer->toolbar()->frame().y, -1);
    kit::Device::current().orientation = kit::Orientation::Portrait;
    composer->didRotateFromInterfaceOrientation(kit::Orientation::LandscapeLeft);
    EXPECT_EQ(composer->advancedItem()->title(), "+");

    // The lock-portrait preference allows only portrait.
    EXPECT_TRUE(composer->shouldAutorotateToInterfaceOrientation(kit::Orientation::LandscapeLeft));
    EXPECT_FALSE(composer->shouldAutorotateToInterfaceOrientation(kit::Orientation::PortraitUpsideDown));
}

TEST_F(ComposerTest, SendIsEnabledOverSubjectAndBody)
{
    struct Case {
        bool newThread;
        const char* subject;
        const char* body;
        bool enabled;
    };
    // A subject of only spaces counts as empty. A new thread needs both subject and body; the
    // other cases need only a body.
    const Case cases[] = {
        { true, "", "", false },
        { true, "  ", "Hello", false },
        { true, "Lenses", "", false },
        { true, "Lenses", "Hello", true },
        { false, "", "", false },
        { false, "", "Hello", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.subject) + "|" + c.body);
        auto composer = c.newThread ? openNewThread() : openComposer();
        // Send starts disabled on every composer, whatever its kind.
        EXPECT_FALSE(sendEnabled(*composer));
        // An empty string skips typing entirely, so that field is never touched.
        if (*c.subject) {
            typeInto(composer->fieldView(0), c.subject);
        }
        if (*c.body) {
            composer->textEditor()->type(c.body);
        }
        EXPECT_EQ(sendEnabled(*composer), c.enabled);
        // Either sendAction fails or nothing reaches the receiver when Send is disabled; when
        // enabled, both must succeed.
        EXPECT_EQ(composer->sendItem()->sendAction() && !receiver->sent.empty(), c.enabled);
        // Cleared and dismissed so that the next case starts with no recorded sends and no
        // presented composer.
        receiver->sent.clear();
        composer->dismiss(false);
    }
}

TEST_F(ComposerTest, SendHandsOverTheFieldArraysOfEachKind)
{
    auto thread = openNewThread();
    typeInto(thread->fieldView(0), "Lenses");
    thread->textEditor()->type("Which one?");
    ASSERT_TRUE(thread->sendItem()->sendAction());
    ASSERT_EQ(receiver->sent.size(), 1u);
    // A new thread hands over one array holding the subject, then the body.
    EXPECT_EQ(receiver->sent[0], (std::vector<std::string> { "Lenses", "Which one?" }));
    EXPECT_TRUE(thread->isShowingActivity());
    EXPECT_FALSE(sendEnabled(*thread)) << "the same text is not sent twice";
    thread->dismiss(false);

    // Every other post type sends one field: the preset quote with the typed text appended,
    // because focus puts the cursor at the end of the body.
    const int types[] = { CQMessageController::kReply, CQMessageController::kEdit, CQMessageController::kReport,
        CQMessageController::kConversationReply };
    for (int type : types) {
        receiver->sent.clear();
        auto composer = openComposer(kThreadID, [type](CQMessageController& c) {
            c.setPostType(type);
            c.setBody("[QUOTE]x[/QUOTE]\n\n");
        });
        composer->textEditor()->type("ok");
        ASSERT_TRUE(composer->sendItem()->sendAction());
        ASSERT_EQ(receiver->sent.size(), 1u) << type;
        EXPECT_EQ(receiver->sent[0], (std::vector<std::string> { "[QUOTE]x[/QUOTE]\n\nok" })) << type;
        composer->dismiss(false);
    }
}

TEST_F(ComposerTest, AReportNeverOffersPictures)
{
    // A report keeps canAttach false even when the setup asks for attachments.
    auto report = openComposer(kThreadID, [](CQMessageController& c) {
        c.setPostType(CQMessageController::kReport);
        c.setCanAttach(true);
    });
    EXPECT_FALSE(report->canAttach());
    // Setting it again after creation changes nothing either, and the advanced screen inherits
    // false.
    report->setCanAttach(true);
    ASSERT_TRUE(report->advancedItem()->sendAction());
    EXPECT_FALSE(report->ac()->canAttach()) << "whatever was set meanwhile";
    // Back returns to the same composer, which still refuses attachments.
    ASSERT_TRUE(pressBack());
    EXPECT_FALSE(report->canAttach());

    auto reply = openComposer(kThreadID, [](CQMessageController& c) { c.setCanAttach(true); });
    EXPECT_TRUE(reply->canAttach());
}

TEST_F(ComposerTest, FocusGoesToTheFirstEmptyFieldAndStaysPutAfterTheAdvancedScreen)
{
    auto thread = openNewThread();
    // With an empty subject, a new thread focuses the subject field.
    EXPECT_TRUE(thread->fieldView(0)->isFirstResponder());
    thread->dismiss(false);

    auto quote = openComposer(kThreadID, [](CQMessageController& c) { c.setBody("[QUOTE]x[/QUOTE]\n\n"); });
    // With a subject-less preset body, the editor takes focus with the cursor at the end of the
    // body.
    EXPECT_TRUE(quote->textEditor()->isFirstResponder());
    EXPECT_EQ(quote->textEditor()->selectedRange().location, quote->body().size());

    // Back from the advanced screen the cursor is just behind what was inserted there.
    quote->textEditor()->setSelectedRange({ 3, 0 });
    insertLink(quote, "https://a.example");
    EXPECT_EQ(quote->body(), "[QU[URL]https://a.example[/URL]OTE]x[/QUOTE]\n\n");
    EXPECT_FALSE(quote->ignoreResponder());
    EXPECT_EQ(quote->textEditor()->selectedRange(), (kit::TextView::Range { 3 + 28, 0 }));
    // The saved selection is reset to -1 once it has been restored.
    EXPECT_EQ(quote->savedSelectionLocation(), -1);
    EXPECT_EQ(quote->savedSelectionLength(), -1);

    // A second visit inserts behind the first.
    insertLink(quote, "b");
    // "[URL]b[/URL]" (12 characters) lands at 31, directly behind the first link.
    EXPECT_EQ(quote->body(), "[QU[URL]https://a.example[/URL][URL]b[/URL]OTE]x[/QUOTE]\n\n");
}

TEST_F(ComposerTest, CancelAsksAfterTypingOrAnInsertionButNotForAnUntouchedQuote)
{
    // An untouched preset quote is cancelled without asking, and the receiver counts one cancel.
    auto quote = openComposer(kThreadID, [](CQMessageController& c) { c.setBody("[QUOTE]x[/QUOTE]\n\n"); });
    ASSERT_TRUE(pressBarButton("Cancel"));
    EXPECT_FALSE(window().topAlert());
    EXPECT_EQ(receiver->cancels, 1);
    EXPECT_TRUE(window().modalViewControllers().empty());

    // Text inserted on the advanced screen counts as the user's.
    auto composer = openComposer();
    // The link inserted on the advanced screen is enough to trigger the confirmation.
    insertLink(composer, "https://a.example");
    ASSERT_TRUE(pressBarButton("Cancel"));
    ASSERT_TRUE(window().topAlert());
    EXPECT_EQ(window().topAlert()->message(), "Are you sure you want to cancel?");
    ASSERT_TRUE(pressAlertButton("Yes"));
    // The count is cumulative because the receiver is not reset between the two composers.
    EXPECT_EQ(receiver->cancels, 2);
    EXPECT_TRUE(window().modalViewControllers().empty());
}

TEST_F(ComposerTest, WithoutTheAdvancedScreenThereAreNoAttachmentIds)
{
    auto composer = openComposer();
    // No advanced controller exists until the advanced screen is first opened, so the id list is
    // empty and joins to an empty string.
    EXPECT_FALSE(composer->ac());
    EXPECT_TRUE(composer->attachmentIDs().empty());
    EXPECT_EQ(composer->joinedAttachmentIDs(), "");
    insertLink(composer, "x");
    ASSERT_TRUE(composer->ac());
    // The advanced controller now exists, but no upload happened, so the list stays empty.
    EXPECT_TRUE(composer->attachmentIDs().empty());
}

TEST_F(ComposerTest, DeletePostFromTheAdvancedScreenTellsTheDelegateAndCloses)
{
    auto composer = openComposer(kThreadID, [](CQMessageController& c) {
        c.setPostType(CQMessageController::kEdit);
        c.setBody("old text");
        c.setCanDelete(true);
    });
    ASSERT_TRUE(composer->advancedItem()->sendAction());
    ASSERT_TRUE(tapRowTitled("Delete Post"));
    ASSERT_TRUE(window().topAlert());
    EXPECT_EQ(window().topAlert()->message(), "Are you sure you wish to delete this post?");
    // "No" leaves the advanced screen on top and tells the receiver nothing.
    ASSERT_TRUE(pressAlertButton("No"));
    EXPECT_TRUE(receiver->deletes.empty());
    EXPECT_TRUE(topScreen<cq::CQMessageAdvancedController>());

    ASSERT_TRUE(tapRowTitled("Delete Post"));
    ASSERT_TRUE(pressAlertButton("Yes"));
    // "Yes" reports exactly one deletion, with an empty string as its argument, and closes every
    // modal screen.
    EXPECT_EQ(receiver->deletes, (std::vector<std::string> { "" }));
    EXPECT_TRUE(window().modalViewControllers().empty());
}

// ---- Prefix choice ---------------------------------------------------------

TEST_F(ComposerTest, OnThePhoneThePrefixSheetChoosesTheFirstPrefixUnlessCancelled)
{
    struct Case {
        bool required;
        const char* press; // "Done", "Cancel" or a wheel row then "Done"
        int spin;
        std::optional<int> chosen;
        std::optional<std::string> sent;
        const char* label; // the subject's, after the choice
    };
    // With the optional list, row 0 is kNoPrefixID, so Done without spinning selects 0 but sends
    // no id, Cancel leaves nothing selected, and spinning to 2 sends "q". With the required list,
    // row 0 is "a".
    const Case cases[] = {
        { false, "Done", -1, 0, std::nullopt, "Subject:" },
        { false, "Cancel", -1, std::nullopt, std::nullopt, "Subject:" },
        { false, "Done", 2, 2, "q", "Subject (Question):" },
        { true, "Done", -1, 0, "a", "Subject (Answer):" },
        { true, "Done", 1, 1, "q", "Subject (Question):" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.required ? "required " : "optional ") + c.press + " " + std::to_string(c.spin));
        // The setup runs before the composer appears, so the sheet is already up when it opens.
        auto composer = openNewThread([&](CQMessageController& m) {
            m.setPrefixRequired(c.required);
            m.setPrefixes(c.required ? prefixList({ { "a", "Answer" }, { "q", "Question" } })
                                     : prefixList({ { CQMessageController::kNoPrefixID, "No Prefix" }, { "a", "Answer" }, { "q", "Question" } }));
        });
        auto sheet = window().topActionSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet, composer->actionSheet());
        EXPECT_EQ(sheet->title(), "Choose a Thread Prefix");
        EXPECT_EQ(sheet->numberOfButtons(), 0);
        EXPECT_TRUE(composer->asShown());
        EXPECT_FALSE(composer->shouldAutorotateToInterfaceOrientation(kit::Orientation::LandscapeLeft)) << "no rotation while shown";
        // The sheet takes the phone's full width and the height less 44 points: 320 by 436.
        EXPECT_EQ(sheet->bounds(), (kit::Rect { 0, 0, 320, 480 - 44 }));
        auto content = sheet->existingContentView();
        ASSERT_TRUE(content);
        EXPECT_EQ(static_cast<bool>(segment(content, "Cancel")), !c.required);
        EXPECT_EQ(segment(content, "Done")->frame(), (kit::Rect { 260, 7, 50, 30 }));
        auto wheel = composer->prefixWheel();
        // Three rows when No Prefix leads the list, two otherwise, which puts "Answer" at row 1 or
        // row 0.
        ASSERT_EQ(wheel->numberOfRowsInComponent(0), c.required ? 2 : 3);
        EXPECT_EQ(wheel->titleForRow(c.required ? 0 : 1, 0), "Answer");

        if (c.spin >= 0) {
            ASSERT_TRUE(wheel->spinTo(c.spin, 0));
        }
        // Tapping segment 0 of the chosen control ends the choice and hides the sheet, which
        // re-enables rotation.
        ASSERT_TRUE(segment(content, c.press)->tapSegment(0));
        EXPECT_FALSE(window().topActionSheet());
        EXPECT_FALSE(composer->asShown());
        EXPECT_EQ(composer->selectedPrefix(), c.chosen);
        EXPECT_EQ(composer->prefixIDToSend(), c.sent);
        // The subject's label shows the chosen caption in parentheses unless the chosen row
        // carries no prefix.
        EXPECT_EQ(composer->fieldTitleView(0)->text(), c.label);
        composer->dismiss(false);
    }
}

TEST_F(ComposerTest, OnTheTabletThePrefixPopoverShowsOnceAndIgnoresTapsOutside)
{
    // On the tablet the chooser is a popover anchored near the subject rather than a phone action
    // sheet.
    kit::Device::current().idiom = kit::Idiom::Tablet;
    for (bool required : { false, true }) {
        auto composer = openNewThread([&](CQMessageController& m) {
            m.setPrefixRequired(required);
            m.setPrefixes(prefixList({ { CQMessageController::kNoPrefixID, "No Prefix" }, { "a", "Answer" } }));
        });
        EXPECT_FALSE(window().topActionSheet());
        auto popover = window().topPopover();
        ASSERT_TRUE(popover);
        EXPECT_EQ(popover->popoverContentSize(), (kit::Size { 325, 270 }));
        EXPECT_EQ(popover->anchorRect(), (kit::Rect { 70, 125, 0, 0 }));
        auto picker = std::dynamic_pointer_cast<cq::CQPrefixPickerController>(popover->contentViewController());
        ASSERT_TRUE(picker);
        EXPECT_EQ(static_cast<bool>(picker->cancelControl()), !required);
        EXPECT_EQ(picker->pickerView()->titleForRow(1, 0), "Answer");
        // Row 0 is already reported as selected while the popover is open, before any control is
        // tapped.
        EXPECT_EQ(composer->selectedPrefix(), 0);

        // A tap outside is refused and the popover stays up, so only the picker's controls can
        // close it.
        EXPECT_FALSE(popover->tapOutside());
        EXPECT_TRUE(popover->isPopoverVisible());

        ASSERT_TRUE(picker->pickerView()->spinTo(1, 0));
        // The optional case cancels after spinning and ends with nothing selected; the required
        // case confirms row 1.
        ASSERT_TRUE((required ? picker->doneControl() : picker->cancelControl())->tapSegment(0));
        EXPECT_FALSE(popover->isPopoverVisible());
        EXPECT_EQ(composer->selectedPrefix(), required ? std::optional<int>(1) : std::nullopt);

        // Appearing again (back from the advanced screen) does not show it twice.
        composer->viewDidAppear(false);
        EXPECT_FALSE(window().topPopover());
        composer->dismiss(false);
    }
}

TEST_F(ComposerTest, NoChooserWithoutPrefixesOrWithOnlyNoPrefix)
{
    // Neither an empty list nor a list holding only kNoPrefixID shows a chooser, and both leave no
    // selection and no id to send.
    for (const auto& list : { kit::Value::array(), prefixList({ { CQMessageController::kNoPrefixID, "No Prefix" } }) }) {
        auto composer = openNewThread([&](CQMessageController& m) { m.setPrefixes(list); });
        EXPECT_FALSE(window().topActionSheet());
        EXPECT_FALSE(window().topPopover());
        EXPECT_FALSE(composer->selectedPrefix());
        EXPECT_FALSE(composer->prefixIDToSend());
        composer->dismiss(false);
    }
}

}
