/*
 * Tests how console commands and keys drive kit screens that the Presenter draws as text. Each
 * test builds a small view tree in the fixture's window and renders it once. It then acts through
 * ConsoleActions directly, or through CommandInterpreter parsing a typed line, and checks the
 * views' state and the returned message, where "" means success. The presenter, the actions and
 * the interpreter are each built from the one before and torn down in reverse. ExternalEditorTest
 * sets a shell script as VISUAL or EDITOR and checks what text and temporary files come back from
 * editing.
 */
#include "core/ForumScreenFixture.h"

#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"
#include "console/input/ExternalEditor.h"
#include "console/terminal/TerminalHandOff.h"
#include "console/presenter/Presenter.h"
#include "console/input/TextInput.h"

#include "core/ButtonTableItem.h"
#include "core/LoginViewController.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PostController.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableSectionedDataSource.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabItem.h"
#include "kit/ui/TabStrip.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Toolbar.h"
#include "rows/ForumTableViewDataSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Adds a Presenter on the shared window, the ConsoleActions over it and a CommandInterpreter over
// those. It also holds the three controls that openForm builds; they stay null in tests that never
// call it.
class ConsoleActionsTest : public cqtest::ForumScreenFixture {
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first, so its window and routes exist before the presenter
        // is made on kit::Window::shared().
        ForumScreenFixture::SetUp();
        presenter_ = std::make_unique<console::Presenter>(kit::Window::shared());
        // Every test renders at 40 columns, so expectations that depend on layout, such as the
        // cursor row, don't vary with width.
        presenter_->setColumns(40);
        // The actions are built on the presenter and the interpreter on the actions, so this order
        // is required.
        actions_ = std::make_unique<console::ConsoleActions>(*presenter_);
        commands_ = std::make_unique<console::CommandInterpreter>(*actions_);
    }

    void TearDown() override
    {
        // Reverse of SetUp: the interpreter goes before the actions it was built on, and the
        // actions before the presenter. Only then does the base fixture tear the window down.
        commands_.reset();
        actions_.reset();
        presenter_.reset();
        ForumScreenFixture::TearDown();
    }

    const console::Frame& frame()
    {
        // Pending work runs first, so the render sees changes that earlier actions queued. Tests
        // call frame() between steps to let each step settle before the next one acts.
        runUntilIdle();
        return presenter_->render();
    }

    // A form of a text field, a switch and a choice, with a Save button
    // above when `save` is given.
    void openForm(std::shared_ptr<kit::BarButtonItem> save = nullptr)
    {
        // A 200-wide text field, a switch that starts off, and a two-segment choice, all in one
        // section with an empty header.
        name_ = std::make_shared<kit::TextField>(kit::Rect { 0, 0, 200, 24 });
        lock_ = std::make_shared<kit::Switch>();
        order_ = std::make_shared<kit::SegmentedControl>(std::vector<std::string> { "Oldest", "Newest" });
        // The choice starts at 0, "Oldest", so tests can see each step and each wrap-around.
        order_->setSelectedSegmentIndex(0);
        auto screen = std::make_shared<kit::TableViewController>();
        screen->setDataSource(kit::TableSectionedDataSource::make(
            { { kit::TableControlItem::make("Name", name_), kit::TableControlItem::make("Lock Portrait", lock_),
                kit::TableControlItem::make("Order", order_) } },
            { "" }));
        // The Save item lives on the navigation item, so only then is the screen wrapped in a
        // NavigationController. Without Save, the table is the window's root directly.
        if (save) {
            screen->navigationItem().setRightBarButtonItem(save);
            window().setRootViewController(kit::NavigationController::withRoot(screen));
        } else {
            window().setRootViewController(screen);
        }
        // Renders once, so the form is on screen before any action looks for fields.
        frame();
    }

    std::unique_ptr<console::Presenter> presenter_;
    std::unique_ptr<console::ConsoleActions> actions_;
    std::unique_ptr<console::CommandInterpreter> commands_;
    // The form's controls, set by openForm and checked after each action.
    std::shared_ptr<kit::TextField> name_;
    std::shared_ptr<kit::Switch> lock_;
    std::shared_ptr<kit::SegmentedControl> order_;
};

TEST_F(ConsoleActionsTest, TabMovesFromFieldToFieldWithoutChangingAControl)
{
    openForm();
    // From nothing focused, the first step lands on the text field, which becomes first responder
    // and takes the keyboard.
    EXPECT_EQ(actions_->fields().focusNextField(1), "");
    EXPECT_TRUE(name_->isFirstResponder());

    // Round the form twice: nothing changes on the way.
    for (int i = 0; i < 6; ++i) {
        // With three controls, six steps go round twice: lock, order, name, lock, order, name.
        // Focus ends back on the name field, and neither the switch nor the choice has changed.
        EXPECT_EQ(actions_->fields().focusNextField(1), "");
        frame();
    }
    EXPECT_FALSE(lock_->isOn());
    EXPECT_EQ(order_->selectedSegmentIndex(), 0);

    // On the switch, Space (or Enter) flips it; the text field gave up the keyboard.
    EXPECT_EQ(actions_->fields().focusNextField(1), "");
    // The seventh step moves past the name field to the switch.
    EXPECT_EQ(presenter_->focus(), lock_);
    EXPECT_FALSE(name_->isFirstResponder());
    std::string result;
    // activateFocus reports by its bool whether something was acted on, and writes any message
    // into result. The same string is reused below.
    EXPECT_TRUE(actions_->fields().activateFocus(result));
    EXPECT_TRUE(lock_->isOn());
    EXPECT_EQ(actions_->fields().focusNextField(1), "");
    EXPECT_TRUE(actions_->fields().activateFocus(result));
    // Activating the choice steps it forward, from 0 (Oldest) to 1 (Newest).
    EXPECT_EQ(order_->selectedSegmentIndex(), 1);
    // Left takes the choice before, round; it leaves other controls to go back.
    EXPECT_TRUE(actions_->fields().stepChoice(-1, result));
    EXPECT_EQ(order_->selectedSegmentIndex(), 0);
    // With two segments, stepping back from 0 wraps round to 1.
    EXPECT_TRUE(actions_->fields().stepChoice(-1, result));
    EXPECT_EQ(order_->selectedSegmentIndex(), 1);

    // Backwards from the choice to the switch, and nothing marked: Enter opens rows again.
    EXPECT_EQ(actions_->fields().focusNextField(-1), "");
    EXPECT_EQ(presenter_->focus(), lock_);
    // stepChoice only acts on a choice, so on the switch it returns false and the switch stays as
    // it is.
    EXPECT_FALSE(actions_->fields().stepChoice(-1, result));
    presenter_->setFocus({});
    // With focus cleared, activateFocus declines, which lets the caller treat Enter as opening a
    // row.
    EXPECT_FALSE(actions_->fields().activateFocus(result));
}

TEST_F(ConsoleActionsTest, TabReachesAFieldFarDownALongForm)
{
    // A form longer than the screen (a reason field come up far below the
    // switches): Tab goes on to it and shows it, never past it to Done.
    presenter_->setViewportHeight(6);
    auto first = std::make_shared<kit::Switch>();
    auto reason = std::make_shared<kit::TextField>(kit::Rect { 0, 0, 200, 24 });
    kit::TableSectionedDataSource::Section rows { kit::TableControlItem::make("Ban", first) };
    for (int i = 1; i <= 20; ++i)
        rows.push_back(kit::TableTextItem::make("Note " + std::to_string(i)));
    // Reason comes after the switch and twenty note rows, so it is row 22.
    rows.push_back(kit::TableControlItem::make("Reason", reason));
    auto screen = std::make_shared<kit::TableViewController>();
    screen->setDataSource(kit::TableSectionedDataSource::make({ rows }, { "" }));
    // A Done item sits on the bar, so Tab has somewhere to go past the fields.
    screen->navigationItem().setRightBarButtonItem(kit::BarButtonItem::withTitle("Done"));
    window().setRootViewController(kit::NavigationController::withRoot(screen));
    frame();

    EXPECT_EQ(actions_->fields().focusNextField(1), "");
    EXPECT_EQ(presenter_->focus(), first);
    frame();
    // The second step skips the twenty note rows, which hold no control, and stops at the reason
    // field rather than at Done. The frame drawn next puts the cursor on row 22.
    EXPECT_EQ(actions_->fields().focusNextField(1), "");
    EXPECT_TRUE(reason->isFirstResponder());
    // The cursor is on its row, which the screen scrolls into view.
    EXPECT_EQ(frame().cursor, 22);
}

TEST_F(ConsoleActionsTest, AnotherTabTakesNothingTypedOrMarkedOnTheTabLeft)
{
    openForm();
    // The form openForm set as root is taken, to be rewrapped as the first tab.
    auto form = window().rootViewController();
    auto other = std::make_shared<kit::TableViewController>();
    other->setTitle("News");
    other->setDataSource(kit::TableSectionedDataSource::make({ { kit::TableTextItem::make("Article", "lk://article/1") } }, { "" }));
    auto tabs = std::make_shared<kit::TabBarController>();
    // The window's root is cleared before the form, which was that root, is put inside a tab's
    // navigation controller.
    window().setRootViewController(nullptr);
    tabs->setViewControllers({ kit::NavigationController::withRoot(form), kit::NavigationController::withRoot(other) });
    window().setRootViewController(tabs);
    frame();
    // One pass leaves typing in progress; the other leaves the field first. Both must end the same
    // way on the other tab.
    for (const bool left : { false, true }) {
        SCOPED_TRACE(left ? "text left with Esc" : "typing");
        // Tabs are chosen by their 1-based number given as a string.
        ASSERT_EQ(actions_->screen().chooseTab("1"), "");
        frame();
        ASSERT_EQ(actions_->fields().focusField(1), "");
        ASSERT_EQ(actions_->text().type("Spam bots"), "");
        if (left) {
            ASSERT_EQ(actions_->text().leaveField(), "");
        }
        frame();
        ASSERT_EQ(actions_->screen().chooseTab("2"), "");
        frame();
        // On the other tab nothing is focused and typing is refused. The words typed on the first
        // tab stay in its field.
        EXPECT_FALSE(actions_->canType());
        EXPECT_EQ(presenter_->focus(), nullptr);
        EXPECT_EQ(name_->text(), "Spam bots");
        // The field is emptied so the second pass types into an empty field again.
        name_->setText("");
    }
}

TEST_F(ConsoleActionsTest, TabReachesTheButtonsAfterTheFieldsAndOnlyEnterPressesThem)
{
    int saved = 0;
    auto owner = std::make_shared<int>(0);
    auto save = kit::BarButtonItem::withTitle("Save");
    save->setTarget(owner, [&](kit::BarButtonItem&) { ++saved; });
    // With a Save item, openForm wraps the form in a navigation controller, so Save appears above
    // the fields.
    openForm(save);

    // Three steps cover the name field, the switch and the choice.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(actions_->fields().focusNextField(1), "");
    // The fourth step reaches Save. Only marking it must not press it, as the next check shows.
    EXPECT_EQ(actions_->fields().focusNextField(1), "");
    EXPECT_EQ(presenter_->focusedObject(), save);
    EXPECT_EQ(saved, 0);
    std::string result;
    // Enter on the marked item presses it exactly once and returns no message.
    EXPECT_TRUE(actions_->fields().activateFocus(result));
    EXPECT_EQ(result, "");
    EXPECT_EQ(saved, 1);
    // Round again to the text field, which takes the keyboard.
    frame();
    // Forward from Save wraps round to the first field, the text field.
    EXPECT_EQ(actions_->fields().focusNextField(1), "");
    EXPECT_TRUE(name_->isFirstResponder());
    // Backwards from the text field goes to Save. The field gives up the keyboard, and Save is not
    // pressed again.
    EXPECT_EQ(actions_->fields().focusNextField(-1), "");
    EXPECT_EQ(presenter_->focusedObject(), save);
    EXPECT_FALSE(name_->isFirstResponder());
    EXPECT_EQ(saved, 1);
}

TEST_F(ConsoleActionsTest, OpeningARowThatOnlyHoldsButtonsPressesItsOnlyOne)
{
    int more = 0;
    auto owner = std::make_shared<int>(0);
    // A caption row with one centre button, which counts its presses in more.
    auto loadMore = cq::ButtonTableItem::itemWithCaption(std::string("Viewing 10 of 63 threads."));
    loadMore->setCenterButton("Load More Threads", owner, [&](kit::Control&) { ++more; });
    // A row holding two buttons, Previous and Next, with nothing else in it.
    auto pager = std::make_shared<cq::ButtonTableItem>();
    pager->setLeftButton("Previous", owner, [](kit::Control&) {});
    pager->setRightButton("Next", owner, [](kit::Control&) {});
    // Enough rows above for the button rows to lie past the table's own cells.
    cq::ForumTableViewDataSource::Section rows;
    // Sixty caption rows come first, so Load More is row 61 and the two-button row is row 62.
    for (int i = 0; i < 60; ++i)
        rows.push_back(cq::ButtonTableItem::itemWithCaption("Row " + std::to_string(i + 1)));
    rows.push_back(loadMore);
    rows.push_back(pager);
    auto screen = std::make_shared<kit::TableViewController>();
    screen->setDataSource(cq::ForumTableViewDataSource::make({ rows }, { "" }));
    window().setRootViewController(screen);
    frame();

    // Row 61 holds a single button, so opening it presses that button at once and says nothing.
    EXPECT_EQ(commands_->execute("61").message, "");
    EXPECT_EQ(more, 1);
    // Of several, the first is marked, so that Enter presses it.
    EXPECT_EQ(commands_->execute("62").message, "[Previous] marked: Enter presses it, Tab marks [Next]");
    // The row with two buttons marks its first one, Previous, and presses nothing.
    auto marked = std::dynamic_pointer_cast<kit::Button>(presenter_->focusedObject());
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->currentTitle(), "Previous");
    // A caption alone is a row like any other: opening it does nothing and says nothing.
    EXPECT_EQ(commands_->execute("1").message, "");
    // Opening caption row 1 leaves the Load More count at one.
    EXPECT_EQ(more, 1);
}

// b pages up, p turns a page back and l opens a row: a command of the same
// letter that went back, pressed or followed a link would do what the key
// never does.
TEST_F(ConsoleActionsTest, LettersThatAreKeysOfTheirOwnAreNoCommands)
{
    auto navigation = kit::NavigationController::withRoot(std::make_shared<kit::TableViewController>());
    window().setRootViewController(navigation);
    // A second screen is pushed without animation, so there is something to go back from and the
    // stack starts at two.
    navigation->pushViewController(std::make_shared<kit::TableViewController>(), false);
    frame();
    // Each line is a bare letter, or a letter with an argument, that is also a key of its own.
    // Each must be refused as an unknown command and leave both screens in place.
    for (const char* line : { "b", "p Back", "p 1", "l 1" }) {
        EXPECT_TRUE(commands_->execute(line).message.starts_with("unknown command: ")) << line;
        EXPECT_EQ(navigation->viewControllers().size(), 2u) << line;
    }
    // The full word back is a command, and it pops to the root screen.
    EXPECT_EQ(commands_->execute("back").message, "");
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ConsoleActionsTest, EscapeClosesTheModalLoginThroughItsCancelButton)
{
    mapStandardRoutes({ "lk://loginView/modal" });
    open("lk://loginView/modal");
    // Lets the route finish presenting the login screen modally before it is looked up.
    runUntilIdle();
    auto login = topScreen<cq::LoginViewController>();
    ASSERT_NE(login, nullptr);
    frame();
    // Field 1 is reached without a message, so the login form's fields are on screen when Escape
    // is tried.
    ASSERT_EQ(actions_->fields().field(1), "");
    std::string result;
    // closeTop reports success by its bool and leaves any message in result, which is streamed
    // when the check fails.
    EXPECT_TRUE(actions_->screen().closeTop(result)) << result;
    runUntilIdle();
    EXPECT_TRUE(window().modalViewControllers().empty());

    // With nothing on top, Escape does nothing; q is then on a first screen.
    frame();
    // With no modal left, closeTop declines and explains why in result.
    EXPECT_FALSE(actions_->screen().closeTop(result));
    EXPECT_EQ(result, "nothing to close here");
    EXPECT_TRUE(actions_->isOnFirstScreen());
}

// The key line offers Esc for the Cancel of a form pushed in a list's
// place, not only of one on top.
TEST_F(ConsoleActionsTest, EscapeCancelsAPushedLoginThroughItsCancelButton)
{
    // The form sits in a navigation controller, so the login can be pushed over it.
    openForm(kit::BarButtonItem::withTitle("Save"));
    mapStandardRoutes({ "lk://loginView" });
    open("lk://loginView");
    runUntilIdle();
    ASSERT_NE(topScreen<cq::LoginViewController>(), nullptr);
    // No modal is present, which shows the login was pushed rather than presented.
    ASSERT_TRUE(window().modalViewControllers().empty());
    frame();
    std::string result;
    EXPECT_TRUE(actions_->screen().closeTop(result)) << result;
    runUntilIdle();
    // After Cancel is pressed, the login is no longer the visible screen.
    EXPECT_EQ(std::dynamic_pointer_cast<cq::LoginViewController>(visibleScreen()), nullptr);
}

// Rows that can be swiped away, all but the last.
class SwipeableRows : public kit::TableSectionedDataSource {
public:
    using TableSectionedDataSource::TableSectionedDataSource;
    // Only the last row of a section is refused. With the three rows below, rows 0 and 1 give 1 <
    // 3 and 2 < 3, which are true, and row 2 gives 3 < 3, which is false.
    bool canEditRowAtIndexPath(const kit::TableView& table, const kit::IndexPath& indexPath) const override
    {
        return indexPath.row + 1 < numberOfRowsInSection(table, indexPath.section);
    }
};

TEST_F(ConsoleActionsTest, DeleteSwipesTheRowAwayWhereTheListAllowsIt)
{
    auto screen = std::make_shared<kit::TableViewController>();
    screen->setDataSource(std::make_shared<SwipeableRows>(
        std::vector<kit::TableSectionedDataSource::Section> {
            { kit::TableTextItem::make("Apples"), kit::TableTextItem::make("Pears"), kit::TableTextItem::make("Total") } },
        std::vector<std::string> { "" }));
    window().setRootViewController(screen);
    frame();

    // Total is row 3, the last, which SwipeableRows refuses to let be edited.
    EXPECT_EQ(commands_->execute("delete 3").message, "that row cannot be deleted");
    // A word that is not a number is refused with the command's usage.
    EXPECT_EQ(commands_->execute("delete x").message, "say which N: delete N");
    // As a swipe shows the Delete button: the first asks, the second deletes.
    EXPECT_EQ(commands_->execute("delete 1").message, "delete \"Apples\"? Once more deletes it; anything else keeps it");
    // Rendering after the first ask shows the row still in place.
    frame();
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Apples", "Pears", "Total" }));
    // Anything else between puts the row back; so does asking about another.
    commands_->execute("down");
    // The "down" command in between dropped the pending ask, so this asks again instead of
    // deleting.
    EXPECT_NE(commands_->execute("delete 1").message, "");
    // Asking about row 2 drops the pending ask for row 1 in turn.
    EXPECT_NE(commands_->execute("delete 2").message, "");
    // Row 1 is asked about afresh, so only the next matching delete goes through.
    EXPECT_NE(commands_->execute("delete 1").message, "");
    frame();
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Apples", "Pears", "Total" }));
    // A second "delete 1" straight after its ask deletes Apples.
    EXPECT_EQ(commands_->execute("delete 1").message, "");
    frame();
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Pears", "Total" }));
    // Without a number: the row under the cursor.
    EXPECT_NE(actions_->lists().deleteRow(), "");
    // With no number, deleteRow works on the row under the cursor, asking first and then deleting
    // on the repeat. Here that row is Pears, so only Total is left.
    EXPECT_EQ(actions_->lists().deleteRow(), "");
    frame();
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Total" }));
}

TEST_F(ConsoleActionsTest, TheBarKeysNeverSendOrCancel)
{
    std::vector<std::string> pressed;
    auto owner = std::make_shared<int>(0);
    // Makes a bordered item that records its title in pressed when tapped.
    auto item = [&](const std::string& title) {
        auto button = kit::BarButtonItem::withTitle(title, kit::BarButtonItem::Style::Bordered);
        button->setTarget(owner, [&pressed, title](kit::BarButtonItem&) { pressed.push_back(title); });
        return button;
    };
    // A composer's bar: "+" beside Send, in one item on the right.
    auto screen = std::make_shared<kit::TableViewController>();
    // A toolbar inside one custom bar item puts "+" and Send together on the right side.
    auto bar = std::make_shared<kit::Toolbar>();
    bar->setItems({ item("+"), item("Send") });
    screen->navigationItem().setRightBarButtonItem(kit::BarButtonItem::withCustomView(bar));
    screen->navigationItem().setLeftBarButtonItem(item("Cancel"));
    window().setRootViewController(kit::NavigationController::withRoot(screen));
    frame();
    // false asks for the right-hand item, the ] key. Of the toolbar's "+" and Send, only "+" is
    // pressed, and nothing is said.
    EXPECT_EQ(actions_->screen().pressBarButtonByKey(false), "");
    // true asks for the left-hand item, the [ key. Here it is Cancel, which is refused with a
    // message pointing to Esc.
    EXPECT_EQ(actions_->screen().pressBarButtonByKey(true), "Esc cancels: [ never does");
    EXPECT_EQ(pressed, (std::vector<std::string> { "+" }));

    // A sign-in form: Login on the left, Cancel on the right.
    screen->navigationItem().setRightBarButtonItem(item("Cancel"));
    screen->navigationItem().setLeftBarButtonItem(item("Login"));
    frame();
    // With Cancel now on the right, ] refuses it in the same way.
    EXPECT_EQ(actions_->screen().pressBarButtonByKey(false), "Esc cancels: ] never does");
    // The [ key presses Login on the left.
    EXPECT_EQ(actions_->screen().pressBarButtonByKey(true), "");
    screen->navigationItem().setRightBarButtonItem(item("Send"));
    frame();
    // Send on the right is refused too and points to s. So only "+" and Login were ever pressed.
    EXPECT_EQ(actions_->screen().pressBarButtonByKey(false), "s sends: ] never does");
    EXPECT_EQ(pressed, (std::vector<std::string> { "+", "Login" }));
}

TEST_F(ConsoleActionsTest, BackPressesABackButtonTheScreenPutsInPlaceOfItsOwn)
{
    int backs = 0;
    auto owner = std::make_shared<int>(0);
    auto screen = std::make_shared<kit::TableViewController>();
    auto back = kit::BarButtonItem::withTitle("Back", kit::BarButtonItem::Style::Bordered);
    // The left item titled Back is the screen's own, and it counts presses.
    back->setTarget(owner, [&](kit::BarButtonItem&) { ++backs; });
    screen->navigationItem().setLeftBarButtonItem(back);
    window().setRootViewController(kit::NavigationController::withRoot(screen));
    frame();
    // The navigation stack holds only its root, so back has no screen to pop. It presses the
    // screen's Back item once instead.
    EXPECT_EQ(actions_->screen().back(), "");
    EXPECT_EQ(backs, 1);
}

TEST_F(ConsoleActionsTest, NextAndPreviousStepAScreenWithoutPagesThroughItsOwnButtons)
{
    int steps = 0;
    auto owner = std::make_shared<int>(0);
    auto previous = kit::BarButtonItem::withTitle("Previous", kit::BarButtonItem::Style::Plain);
    auto next = kit::BarButtonItem::withTitle("Next", kit::BarButtonItem::Style::Plain);
    previous->setTarget(owner, [&](kit::BarButtonItem&) { --steps; });
    next->setTarget(owner, [&](kit::BarButtonItem&) { ++steps; });
    // Previous starts disabled, so its command is refused below.
    previous->setEnabled(false);
    auto screen = std::make_shared<kit::ViewController>();
    // The two buttons come from the screen's toolbar items, shown because the toolbar is unhidden.
    screen->setToolbarItems({ previous, next });
    auto navigation = kit::NavigationController::withRoot(screen);
    navigation->setToolbarHidden(false);
    window().setRootViewController(navigation);
    frame();
    // The screen has no pages, so next presses the Next toolbar button.
    EXPECT_EQ(commands_->execute("next").message, "");
    EXPECT_EQ(steps, 1);
    // A disabled button is refused with a message, and steps stays at 1.
    EXPECT_EQ(commands_->execute("previous").message, "Previous does not respond now");
    EXPECT_EQ(steps, 1);

    // A screen with no toolbar buttons and no pages leaves next nothing to act on.
    window().setRootViewController(kit::NavigationController::withRoot(std::make_shared<kit::ViewController>()));
    frame();
    EXPECT_EQ(commands_->execute("next").message, "no list with pages here");
}

TEST_F(ConsoleActionsTest, APageStripTakesThePageNumber)
{
    auto strip = std::make_shared<kit::TabStrip>(kit::Rect { 0, 0, 300, 30 });
    strip->setItems({ std::make_shared<kit::TabItem>("Page 1"), std::make_shared<kit::TabItem>("2"),
        std::make_shared<kit::TabItem>("..."), std::make_shared<kit::TabItem>("7") });
    // Selection starts at index 1, "2", so choosing page 1 is a visible change.
    strip->tapTab(1);
    auto screen = std::make_shared<kit::TableViewController>();
    screen->setDataSource(kit::TableSectionedDataSource::make({ { kit::TableControlItem::make("Pages", strip) } }, { "" }));
    window().setRootViewController(screen);
    frame();
    // The value is matched against the tab labels, not positions: 1 finds "Page 1" at index 0.
    EXPECT_EQ(commands_->execute("field 1 1").message, "");
    EXPECT_EQ(strip->selectedTabIndex(), 0);
    // 7 finds the fourth tab, index 3, although it is only the fourth position.
    EXPECT_EQ(commands_->execute("field 1 7").message, "");
    EXPECT_EQ(strip->selectedTabIndex(), 3);
    // No label carries 5, so a page hidden behind "..." cannot be chosen.
    EXPECT_EQ(commands_->execute("field 1 5").message, "no tab 5");
}

TEST_F(ConsoleActionsTest, ClosingTheCaptionEditorAsksOnlyOnceTextWasTyped)
{
    auto owner = std::make_shared<kit::TableViewController>();
    window().setRootViewController(kit::NavigationController::withRoot(owner));
    auto editor = std::make_shared<kit::PostController>();
    // The caption editor is presented modally over a navigation root.
    owner->presentModalViewController(editor, false);
    runUntilIdle();
    // The screen is rendered straight away, and its text must show the bar's Cancel and Done
    // around the Caption field.
    const std::string shown = presenter_->render().text();
    EXPECT_NE(shown.find("[Cancel]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Caption"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[Done]"), std::string::npos) << shown;

    // Typing succeeds without first choosing a field, so the caption field takes the words.
    ASSERT_EQ(actions_->text().type("A sunny pier"), "");
    ASSERT_EQ(actions_->text().leaveField(), "");
    frame();
    // Once words are typed and the field is left, the text counts as unsent and is named by its
    // field.
    EXPECT_EQ(actions_->unsentText(), "the text of \"Caption\"");
    std::string result;
    // closeTop does not close straight away. It asks whether to throw the text away.
    EXPECT_TRUE(actions_->screen().closeTop(result));
    EXPECT_NE(result.find("throw away the text of \"Caption\""), std::string::npos) << result;
    frame();
    // Answer 2 keeps the text, and the editor stays on screen.
    ASSERT_EQ(actions_->questions().pressButton(2), ""); // No
    runUntilIdle();
    EXPECT_EQ(editor->text(), "A sunny pier");
    EXPECT_FALSE(window().modalViewControllers().empty());

    // The text is still there, so closing asks again.
    EXPECT_TRUE(actions_->screen().closeTop(result));
    frame();
    // Answer 1 throws the text away. The modal closes and nothing unsent is left.
    ASSERT_EQ(actions_->questions().pressButton(1), ""); // Yes
    runUntilIdle();
    EXPECT_TRUE(window().modalViewControllers().empty());
    EXPECT_EQ(actions_->unsentText(), "");
}

// A form pushed in a tab, with words typed into its field and a shared
// screen under it: each command that would take it away asks first.
TEST_F(ConsoleActionsTest, EveryCommandThatLeavesTypedTextAsksFirst)
{
    struct Way {
        const char* command;
        // Whether the way out needs its screen shown once per address.
        bool shared = false;
    };
    // Each pass rebuilds the routes, the tabs and the form from scratch, because the previous pass
    // removed its form.
    for (const Way& way : { Way { "back" }, Way { "cancel" }, Way { "tab 1" }, Way { "url lk://shared", true } }) {
        SCOPED_TRACE(way.command);
        navigator().map("lk://shared", [](const std::string&, const kit::Value&) {
            auto list = std::make_shared<kit::TableViewController>();
            list->setTitle("Shared");
            return list;
        }, kit::RouteKind::Shared);
        navigator().map("lk://other", [](const std::string&, const kit::Value&) { return std::make_shared<kit::TableViewController>(); });
        auto tabs = std::make_shared<kit::TabBarController>();
        navigator().setTabURLs(*tabs, { "lk://shared", "lk://other" });
        window().setRootViewController(tabs);
        // The tab's screen comes wrapped in a NavigationController, onto which the form is pushed.
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(tabs->viewControllers()[0]);
        auto field = std::make_shared<kit::TextField>(kit::Rect { 0, 0, 200, 24 });
        auto form = std::make_shared<kit::TableViewController>();
        form->setTitle("Register");
        form->setDataSource(kit::TableSectionedDataSource::make({ { kit::TableControlItem::make("Name", field) } }, { "" }));
        nav->pushViewController(form, false);
        frame();
        // "field 1 Marta" types into field 1; "leave" then leaves the field with the words still
        // in it.
        ASSERT_EQ(commands_->execute("field 1 Marta").message, "");
        ASSERT_EQ(commands_->execute("leave").message, "");
        frame();

        // Every way out must ask first and name the form by its title.
        const std::string asked = commands_->execute(way.command).message;
        EXPECT_NE(asked.find("throw away the text of \"Register\""), std::string::npos) << asked;
        frame();
        // No keeps the form on top with its text.
        ASSERT_EQ(commands_->execute("press No").message, "");
        frame();
        EXPECT_EQ(nav->topViewController(), form);
        EXPECT_EQ(field->text(), "Marta");

        // The same way again asks again. This time Yes lets it take the form away.
        commands_->execute(way.command);
        frame();
        ASSERT_EQ(commands_->execute("press Yes").message, "");
        frame();
        EXPECT_NE(nav->topViewController(), form);
        // The window is cleared and left to idle, so the next pass starts with no screens left
        // over.
        window().setRootViewController(nullptr);
        runUntilIdle();
    }
}

TEST_F(ConsoleActionsTest, SecretsTypedInLineModeAreEchoedMasked)
{
    auto user = std::make_shared<kit::TextField>(kit::Rect { 0, 0, 200, 24 });
    auto password = std::make_shared<kit::TextField>(kit::Rect { 0, 0, 200, 24 });
    password->setSecure(true);
    auto screen = std::make_shared<kit::TableViewController>();
    screen->setDataSource(kit::TableSectionedDataSource::make(
        { { kit::TableControlItem::make("Name", user), kit::TableControlItem::make("Password", password) } }, { "" }));
    window().setRootViewController(screen);
    frame();

    // A plain field's value is echoed as typed.
    EXPECT_EQ(commands_->echo("field 1 demo"), "field 1 demo");
    // For a secure field the value part is masked one star per character: "sample-pass" has 11
    // characters, so it shows 11 stars.
    EXPECT_EQ(commands_->echo("field 2 sample-pass"), "field 2 ***********");
    // Puts "sample" into the password field, which "type" then acts on.
    commands_->execute("field 2 sample");
    frame();
    // "type" goes to the secure field, so its 5-character argument "-pass" is masked as 5 stars.
    // Echoing only shows the line and does not type it, so the password is still "sample".
    EXPECT_EQ(commands_->echo("type -pass"), "type *****");
    EXPECT_EQ(password->text(), "sample");
}

TEST_F(ConsoleActionsTest, FieldsTakeTheShellsLineEditingKeys)
{
    auto field = std::make_shared<kit::TextField>();
    auto bar = std::make_shared<kit::SearchBar>();
    auto text = std::make_shared<kit::TextView>();
    for (const std::shared_ptr<kit::View>& view : std::vector<std::shared_ptr<kit::View>> { field, bar, text }) {
        // TextInput::of gives the same editing for a text field, a search bar and a text view.
        auto input = console::TextInput::of(view);
        ASSERT_TRUE(input);
        ASSERT_TRUE(input->insert("née à Zürich"));
        // Two steps left put the cursor before "ch", so X goes between "Züri" and "ch".
        input->moveLeft();
        input->moveLeft();
        ASSERT_TRUE(input->insert("X"));
        EXPECT_EQ(input->text(), "née à ZüriXch") << view->typeName();
        // The word before the cursor is "ZüriX", so erasing it leaves "née à ch".
        ASSERT_TRUE(input->eraseWordBackward());
        EXPECT_EQ(input->text(), "née à ch") << view->typeName();
        input->moveToLineStart();
        // At the line start, erasing forward takes the first character "n". Moving by characters
        // keeps "é" whole.
        ASSERT_TRUE(input->eraseForward());
        EXPECT_EQ(input->text(), "ée à ch") << view->typeName();
        input->moveRight();
        // Moving right past "é" and erasing to the line end leaves only "é".
        ASSERT_TRUE(input->eraseToLineEnd());
        EXPECT_EQ(input->text(), "é") << view->typeName();
        input->moveToLineEnd();
        ASSERT_TRUE(input->eraseToLineStart());
        EXPECT_EQ(input->text(), "") << view->typeName();
        // On empty text, erasing backward has nothing to remove and returns false.
        EXPECT_FALSE(input->eraseBackward());
    }
    // In a text of several lines, the line's ends are the line's.
    auto input = console::TextInput::of(text);
    // Replacing the whole text leaves the cursor on the last line, "thanks".
    ASSERT_TRUE(input->replaceAll("Dear all,\nthanks"));
    input->moveToLineStart();
    // The line start is the start of "thanks", so only that line is erased and the first line
    // keeps its newline.
    ASSERT_TRUE(input->eraseToLineEnd());
    EXPECT_EQ(text->text(), "Dear all,\n");
}

class ExternalEditorTest : public ConsoleActionsTest {
protected:
    void SetUp() override
    {
        ConsoleActionsTest::SetUp();
        // Scripts and temporary files go in a folder under the fixture's home.
        folder_ = home() / "editor";
        std::filesystem::create_directories(folder_);
        // Saves the user's VISUAL and EDITOR, so TearDown can restore them after tests overwrite
        // them.
        for (const char* name : { "VISUAL", "EDITOR" })
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
        ::unsetenv("VISUAL");
    }

    // Both variables are cleared and only the saved ones are set back, so a test's editor never
    // outlives it.
    void TearDown() override
    {
        ::unsetenv("VISUAL");
        ::unsetenv("EDITOR");
        for (const auto& [name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
        ConsoleActionsTest::TearDown();
    }

    // An editor that appends a line to the file it is given.
    std::string editor(const std::string& line)
    {
        // Every call rewrites the same append.sh, so every variable set from it runs the latest
        // line.
        const auto path = folder_ / "append.sh";
        // A shell script that appends the line, ended by a newline, to the file named as its first
        // argument.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' '" << line << "' >> \"$1\"\n";
        // The owner gets all permissions, so the script can be run.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path.string();
    }

    std::filesystem::path folder_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ExternalEditorTest, ALongTextIsWrittenInTheUsersEditorAndHeardAsTyping)
{
    auto body = std::make_shared<kit::TextView>(kit::Rect { 0, 0, 300, 200 });
    body->setText("Hello,");
    auto signature = std::make_shared<kit::TextField>(kit::Rect { 0, 0, 200, 24 });
    auto secret = std::make_shared<kit::TextField>(kit::Rect { 0, 0, 200, 24 });
    secret->setSecure(true);
    int changes = 0;
    auto listener = std::make_shared<int>(0);
    signature->addTarget(listener, [&](kit::Control&) { ++changes; }, kit::ControlEvent::EditingChanged);
    // The editor is run through the terminal hand-off, which waits for it to finish.
    auto run = [](const std::string& text) { return console::ExternalEditor::edit(text, console::TerminalHandOff::runAndWait); };

    // With neither variable set, the text stays where it is, and the message says how to set an
    // editor.
    EXPECT_EQ(actions_->text().editField(body, run),
        "no editor is set up, so the text stays here as typed (set VISUAL or EDITOR, e.g. VISUAL=nano, to write in one)");
    ::setenv("EDITOR", (folder_ / "gone").c_str(), 1);
    // A path that does not exist is not available as an editor, and editing reports it as not
    // found.
    EXPECT_FALSE(console::ExternalEditor::isAvailable());
    EXPECT_NE(actions_->text().editField(body, run).find("is not found, so the text stays here as typed"), std::string::npos);
    EXPECT_EQ(body->text(), "Hello,");
    // A folder can be entered, but it is no editor.
    ::setenv("EDITOR", folder_.c_str(), 1);
    // A folder exists but cannot be run, so it is not available either.
    EXPECT_FALSE(console::ExternalEditor::isAvailable());
    ::setenv("EDITOR", editor("thanks for the tips").c_str(), 1);
    // The script appends one line. The newline printf writes after it does not come back, so the
    // text ends without a line end.
    EXPECT_EQ(actions_->text().editField(body, run), "");
    EXPECT_EQ(body->text(), "Hello,\nthanks for the tips");
    // VISUAL comes first; a field of one line takes the lines joined.
    ::setenv("VISUAL", editor("-- sent from my terminal").c_str(), 1);
    // VISUAL now wins over EDITOR. Both point to the same rewritten script, so only the line
    // appended tells which one ran.
    signature->setText("Regards");
    EXPECT_EQ(actions_->text().editField(signature, run), "");
    // A one-line field gets the file's lines joined with a space: "Regards" and the appended line
    // become one line.
    EXPECT_EQ(signature->text(), "Regards -- sent from my terminal");
    // The change from the editor fires EditingChanged once, as typing would.
    EXPECT_EQ(changes, 1);
    // A secure field is refused before any editor runs.
    EXPECT_EQ(actions_->text().editField(secret, run), "a password is not written out to an editor");

    // A failing editor leaves the text as it was.
    ::setenv("VISUAL", "false", 1);
    // The command false exits with failure, so the text is kept and the message names the editor.
    EXPECT_EQ(actions_->text().editField(signature, run), "the editor false failed; the text stays as it was");
    EXPECT_EQ(signature->text(), "Regards -- sent from my terminal");
    ::setenv("VISUAL", "no-such-editor --wait", 1);
    // VISUAL may carry arguments. Only the command word is named when it cannot be found.
    EXPECT_EQ(actions_->text().editField(signature, run), "the editor no-such-editor (from VISUAL or EDITOR) is not found, so the text stays here as typed");
    EXPECT_EQ(signature->text(), "Regards -- sent from my terminal");
    // Nothing is left behind in the temporary folder.
    ::setenv("TMPDIR", folder_.c_str(), 1);
    ::setenv("VISUAL", editor("x").c_str(), 1);
    // TMPDIR points at the editor folder, so any temporary file left by the edit would show up in
    // the listing below.
    EXPECT_EQ(actions_->text().editField(body, run), "");
    ::unsetenv("TMPDIR");
    std::size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        left += entry.path().filename().string().rfind("colloquo-edit-", 0) == 0;
    EXPECT_EQ(left, 0u);
}

// What the editor leaves behind decides what comes back: the text is
// never emptied by a file that is gone, its line ends are the text's own,
// and a folder holding what an unfinished editor left stays.
TEST_F(ExternalEditorTest, WhatTheEditorLeavesDecidesTheText)
{
    struct Case {
        const char* name;
        // The editor's script; $1 is the text's file.
        const char* script;
        // The text expected in the view after editing.
        std::string text;
        // Part of what is said, "" when nothing is.
        std::string said;
        // Whether one leftover folder must remain in the temporary directory and be named in the
        // message.
        bool folderKept = false;
    };
    const std::vector<Case> cases {
        { "removes its file and succeeds", "rm -f \"$1\"", "Hello,", "left no file behind; the text stays as it was" },
        { "puts a folder in its file's place", "rm -f \"$1\"; mkdir \"$1\"", "Hello,", "the text stays as it was" },
        { "writes CRLF line ends", "printf 'Hello,\\r\\nsee you\\r\\n' > \"$1\"", "Hello,\nsee you", "" },
        { "writes old Mac line ends", "printf 'a\\rb\\r' > \"$1\"", "a\nb", "" },
        { "fails with a recovery file beside the text", "echo swap > \"$(dirname \"$1\")/.text.swp\"; exit 1", "Hello,",
            "failed; the text stays as it was (what the editor left is kept in ", true },
        { "is hung up", "kill -HUP $$", "Hello,", "was ended; the text stays as it was (what the editor left is kept in ", true },
        { "fails with nothing left", "exit 3", "Hello,", "the editor ", false },
    };
    // A separate temporary folder holds only what editing leaves, since editor.sh lives in its
    // parent.
    const auto temporary = folder_ / "tmp";
    std::filesystem::create_directories(temporary);
    ::setenv("TMPDIR", temporary.c_str(), 1);
    auto run = [](const std::string& text) { return console::ExternalEditor::edit(text, console::TerminalHandOff::runAndWait); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder_ / "editor.sh";
        // Each case writes its own script over the last one, and VISUAL is pointed at it.
        std::ofstream(path) << "#!/bin/sh\n" << c.script << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        ::setenv("VISUAL", path.c_str(), 1);
        // A fresh view per case, starting from "Hello,", so one case's result never feeds the
        // next.
        auto body = std::make_shared<kit::TextView>(kit::Rect { 0, 0, 300, 200 });
        body->setText("Hello,");
        const std::string said = actions_->text().editField(body, run);
        // CRLF and bare CR both come back as "\n" line ends, and the trailing line end is dropped.
        // So "a\rb\r" becomes "a\nb".
        EXPECT_EQ(body->text(), c.text);
        if (c.said.empty())
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        std::vector<std::filesystem::path> left;
        for (const auto& entry : std::filesystem::directory_iterator(temporary))
            left.push_back(entry.path());
        // At most one folder may remain, and only for the cases that keep what the editor left.
        ASSERT_EQ(left.size(), c.folderKept ? 1u : 0u);
        if (c.folderKept) {
            // The message names the kept folder's path, so its contents can be recovered.
            EXPECT_NE(said.find(left.front().string()), std::string::npos) << said;
            // The kept folder is removed, so the next case's count starts from an empty temporary
            // folder.
            std::filesystem::remove_all(left.front());
        }
    }
    ::unsetenv("TMPDIR");
}

}
