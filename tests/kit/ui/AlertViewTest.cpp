/*
 * Exercises modal presentation through the shared window. Alerts report to their delegate through
 * clicked, will-dismiss and did-dismiss only when a button is pressed or named by code, and
 * otherwise through a single cancel. Action sheets number their buttons destructive first and
 * cancel last, and remember where they were shown. Popovers ask their delegate before a tap
 * outside closes them. Recording delegates append each callback to a log that is compared as a
 * whole, and the window is reset around every test.
 */
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Popover.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kit;

namespace {

using Log = std::vector<std::string>;

// Logs each delegate callback with its button index, so a test can compare the exact order of
// calls.
class AlertRecorder : public AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(AlertView&, int i) override { log.push_back("clicked " + std::to_string(i)); }
    void alertViewWillDismissWithButtonIndex(AlertView&, int i) override { log.push_back("willDismiss " + std::to_string(i)); }
    void alertViewDidDismissWithButtonIndex(AlertView&, int i) override { log.push_back("didDismiss " + std::to_string(i)); }
    void alertViewCancel(AlertView&) override { log.push_back("cancel"); }
    Log log;
};

class AlertViewTest : public ::testing::Test {
protected:
    void SetUp() override { Window::resetShared(); }
    void TearDown() override { Window::resetShared(); }

    // "Yes" at the cancel index, as several screens have it.
    std::shared_ptr<AlertView> confirm()
    {
        // The other title "No" becomes index 1, which the by-title case below relies on.
        auto alert = AlertView::make("Delete", "Sure?", recorder, "Yes", { "No" });
        alert->show();
        return alert;
    }

    std::shared_ptr<AlertRecorder> recorder = std::make_shared<AlertRecorder>();
};

TEST_F(AlertViewTest, OnlyAPressReportsAButtonIndex)
{
    struct Case {
        const char* name;
        std::function<void(AlertView&)> action;
        Log expected;
    };
    // Each case acts on a freshly shown confirm alert. An empty expected log means the action must
    // leave that alert on screen as the window's top alert.
    const std::vector<Case> cases = {
        { "pressing the cancel button", [](AlertView& a) { a.pressButton(0); }, { "clicked 0", "willDismiss 0", "didDismiss 0" } },
        { "pressing by title", [](AlertView& a) { a.pressButtonWithTitle("No"); }, { "clicked 1", "willDismiss 1", "didDismiss 1" } },
        { "pressing a button that does not exist", [](AlertView& a) { a.pressButton(2); }, {} },
        { "a dismissal without a button", [](AlertView& a) { a.dismiss(); }, { "cancel" } },
        { "the window clearing its alerts", [](AlertView&) { Window::shared()->dismissAllPresented(); }, { "cancel" } },
        { "a newer alert replacing it", [](AlertView&) { AlertView::make("Other", "", {}, "OK")->show(); }, { "cancel" } },
        { "code naming the button", [](AlertView& a) { a.dismissWithClickedButtonIndex(1, true); }, { "willDismiss 1", "didDismiss 1" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case because the previous case may have left its alert, or a newer one,
        // presented.
        Window::resetShared();
        recorder->log.clear();
        auto alert = confirm();
        c.action(*alert);
        EXPECT_EQ(recorder->log, c.expected);
        // Only the out-of-range press logs nothing; it must leave the alert visible and topmost,
        // and every other case must have removed it.
        const bool stillShown = c.expected.empty();
        EXPECT_EQ(alert->isVisible(), stillShown);
        EXPECT_EQ(Window::shared()->topAlert() == alert, stillShown);
    }
}

TEST_F(AlertViewTest, ADismissedAlertIgnoresLaterPresses)
{
    auto alert = confirm();
    alert->dismiss();
    // A dismissed alert refuses the press, and no index is recorded because the dismissal was not
    // a press.
    EXPECT_FALSE(alert->pressButton(0));
    EXPECT_EQ(recorder->log, (Log { "cancel" }));
    EXPECT_FALSE(alert->dismissedButtonIndex().has_value());
}

// A delegate that answers a press by showing another alert (an error after
// a bad entry) must not see its pressed alert reported as cancelled.
class ChainingDelegate : public AlertRecorder {
public:
    void alertViewClickedButtonAtIndex(AlertView& a, int i) override
    {
        AlertRecorder::alertViewClickedButtonAtIndex(a, i);
        // Shown from inside the click callback, before willDismiss, so the pressed alert is still
        // on screen when this one appears.
        AlertView::make("Error", "You must enter a valid value.", {}, "OK")->show();
    }
};

TEST_F(AlertViewTest, AnAlertShownFromAPressDoesNotCancelThePressedOne)
{
    auto chaining = std::make_shared<ChainingDelegate>();
    auto prompt = AlertView::make("Jump to Page (1 to 5):", "", chaining, "Cancel", { "OK" });
    // PlainTextInput gives the alert one text field, which takes focus when the alert is shown.
    prompt->setAlertViewStyle(AlertView::Style::PlainTextInput);
    prompt->show();
    ASSERT_TRUE(prompt->textField());
    EXPECT_TRUE(prompt->textField()->isFirstResponder());
    prompt->textField()->type("9");
    prompt->pressButtonWithTitle("OK");
    // There is no cancel entry: the error alert was not taken as replacing the pressed one.
    EXPECT_EQ(chaining->log, (Log { "clicked 1", "willDismiss 1", "didDismiss 1" }));
    // The typed text survives the dismissal, so a delegate can still read it after the press.
    EXPECT_EQ(prompt->textField()->text(), "9");
    ASSERT_TRUE(Window::shared()->topAlert());
    EXPECT_EQ(Window::shared()->topAlert()->title(), "Error");
    EXPECT_EQ(Window::shared()->presentedOf<AlertView>().size(), 1u);
}

TEST_F(AlertViewTest, AGoneDelegateHearsNothingAndThePressStillCloses)
{
    auto alert = AlertView::make("Error", "x", recorder, "OK");
    alert->show();
    recorder.reset();
    // With the delegate released, the press still succeeds and closes the alert without calling
    // anyone.
    EXPECT_TRUE(alert->pressButton(0));
    EXPECT_FALSE(alert->isVisible());
}

class SheetRecorder : public ActionSheetDelegate {
public:
    void actionSheetClickedButtonAtIndex(ActionSheet&, int i) override { log.push_back("clicked " + std::to_string(i)); }
    void actionSheetCancel(ActionSheet&) override { log.push_back("cancel"); }
    Log log;
};

TEST_F(AlertViewTest, ActionSheetsNumberDestructiveFirstAndCancelLastAndRecordTheirAnchor)
{
    auto recorder = std::make_shared<SheetRecorder>();
    auto sheet = ActionSheet::make("Upload a New Photo ...", recorder, "Cancel", "Delete", { "From Camera", "From Photos" });
    // Indices follow the display order: destructive 0, the others 1 and 2, and cancel last at 3.
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string> { "Delete", "From Camera", "From Photos", "Cancel" }));
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);

    auto item = BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Action);
    sheet->showFromBarButtonItem(item, true);
    EXPECT_EQ(Window::shared()->topActionSheet(), sheet);
    EXPECT_EQ(sheet->anchor(), ActionSheet::Anchor::BarButtonItem);
    EXPECT_EQ(sheet->anchorItem(), item);
    // "From Photos" is index 2 in that order, hence the "clicked 2" entry.
    sheet->pressButtonWithTitle("From Photos");
    // Showing it again in a plain view and then dismissing without a press adds only a cancel, and
    // it clears the window's sheet.
    sheet->showInView(std::make_shared<View>());
    sheet->dismiss();
    EXPECT_EQ(recorder->log, (Log { "clicked 2", "cancel" }));
    EXPECT_EQ(Window::shared()->topActionSheet(), nullptr);
}

class PopoverRecorder : public PopoverDelegate {
public:
    // allow decides whether a tap outside may close the popover, and dismissed counts the
    // did-dismiss calls.
    bool popoverControllerShouldDismissPopover(Popover&) override { return allow; }
    void popoverControllerDidDismissPopover(Popover&) override { ++dismissed; }
    bool allow = false;
    int dismissed = 0;
};

TEST_F(AlertViewTest, APopoverAsksBeforeATapOutsideClosesItButNotBeforeCodeDoes)
{
    auto content = std::make_shared<ViewController>();
    content->setContentSizeForViewInPopover({ 325, 270 });
    auto popover = Popover::make(content);
    auto recorder = std::make_shared<PopoverRecorder>();
    popover->setDelegate(recorder);
    popover->presentFromRect({ 10, 20, 30, 40 }, std::make_shared<View>(), true);
    // The popover takes its size from the content controller's preferred popover size.
    EXPECT_EQ(popover->popoverContentSize(), (Size { 325, 270 }));
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(Window::shared()->topPopover(), popover);

    // While allow is false the tap is refused; once it is allowed, the tap closes the popover,
    // calls did-dismiss once and hides the content.
    EXPECT_FALSE(popover->tapOutside());
    recorder->allow = true;
    EXPECT_TRUE(popover->tapOutside());
    EXPECT_EQ(recorder->dismissed, 1);
    EXPECT_FALSE(content->isVisible());

    popover->presentFromBarButtonItem(BarButtonItem::withTitle("Sections"), false);
    // A dismissal from code skips the delegate, so the count stays at 1.
    popover->dismiss(false);
    EXPECT_EQ(recorder->dismissed, 1);
    EXPECT_EQ(Window::shared()->topPopover(), nullptr);
}

}
