/*
 * Checks how ButtonTableItemCell turns a ButtonTableItem into a row: its height, where the caption
 * and the left, centre and right buttons sit on phone and tablet screens, and which target each
 * button calls. bind makes a fresh cell and sets its object, and the tests read frames straight
 * after, so setObject itself lays the cell out. Targets are held weakly: a screen that is gone
 * gets nothing. Reusing a cell, with or without prepareForReuse, clears what the previous item
 * showed and wired.
 */
#include "StyleSheetFixture.h"

#include "core/ButtonTableItem.h"
#include "core/ButtonTableItemCell.h"
#include "kit/ui/TableView.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

using cq::ButtonTableItem;
using cq::ButtonTableItemCell;

namespace {

// A screen stand-in that counts the actions it receives.
struct Receiver {
    // Counts each action so the tests can tell which button reached which screen.
    int previous = 0;
    int next = 0;
    int ok = 0;
    kit::Control* lastSender = nullptr;
    void loadPreviousPage() { ++previous; }
    // Keeps the sender so a test can check the right button passes itself.
    void loadNextPage(kit::Control& sender)
    {
        ++next;
        lastSender = &sender;
    }
    void okPressed() { ++ok; }
};

class ButtonTableItemCellTest : public StyleSheetFixture {
protected:
    // A new cell for each binding, so nothing carries over between layouts unless a test reuses
    // one on purpose.
    std::shared_ptr<ButtonTableItemCell> bind(const std::shared_ptr<ButtonTableItem>& item)
    {
        auto cell = std::make_shared<ButtonTableItemCell>();
        cell->setObject(item);
        return cell;
    }

    // Left and right buttons with an optional caption; an empty string and nullopt are kept
    // distinct because both must behave as no caption.
    std::shared_ptr<ButtonTableItem> pager(const std::shared_ptr<Receiver>& receiver, std::optional<std::string> caption)
    {
        auto item = ButtonTableItem::itemLeftButtonText(&Receiver::loadPreviousPage, receiver, "Previous Page");
        item->setRightButtonText(&Receiver::loadNextPage, receiver, "Next Page");
        item->setCaption(std::move(caption));
        return item;
    }

    // tableView is declared before table, which refers into it, since members are initialised in
    // declaration order.
    std::shared_ptr<kit::TableView> tableView = std::make_shared<kit::TableView>(kit::Rect { 0, 0, 320, 480 });
    const kit::TableView& table = *tableView;
};

// 95 needs both a button and a caption with text; a caption alone, an empty or absent caption, a
// centre button alone and an empty item all give 60.
TEST_F(ButtonTableItemCellTest, RowHeightIs95OnlyWithAButtonAndANonEmptyCaption)
{
    auto receiver = std::make_shared<Receiver>();
    struct Case {
        const char* what;
        std::shared_ptr<ButtonTableItem> item;
        double height;
    };
    auto centreOnly = ButtonTableItem::itemCenterButtonText(&Receiver::okPressed, receiver, "OK");
    const Case cases[] = {
        { "caption only", ButtonTableItem::itemWithCaption("Viewing 3 sticky threads."), 60 },
        { "buttons and caption", pager(receiver, "You are on page 1 of 2."), 95 },
        { "buttons with an empty caption", pager(receiver, ""), 60 },
        { "buttons without a caption", pager(receiver, std::nullopt), 60 },
        { "a centre button", centreOnly, 60 },
        { "nothing", std::make_shared<ButtonTableItem>(), 60 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ButtonTableItemCell::rowHeightForObject(table, *c.item), c.height) << c.what;
}

TEST_F(ButtonTableItemCellTest, ACaptionAloneSitsAtTheTopAndAPagerCaptionUnderTheButtons)
{
    auto receiver = std::make_shared<Receiver>();
    auto alone = bind(ButtonTableItem::itemWithCaption("Viewing 3 sticky threads."));
    EXPECT_FALSE(alone->captionLabel()->isHidden());
    // A lone caption starts 10 points down at full 320 width and 40 high; under a pager it moves
    // to y 50, below the buttons that start at y 10.
    EXPECT_EQ(alone->captionLabel()->frame(), (kit::Rect { 0, 10, 320, 40 }));
    EXPECT_TRUE(alone->leftButton()->isHidden());
    EXPECT_TRUE(alone->centerButton()->isHidden());
    EXPECT_TRUE(alone->rightButton()->isHidden());

    auto cell = bind(pager(receiver, "You are on page 2 of 3."));
    EXPECT_EQ(cell->captionLabel()->frame(), (kit::Rect { 0, 50, 320, 40 }));
    EXPECT_EQ(cell->captionLabel()->text(), "You are on page 2 of 3.");
    auto left = cell->leftButton()->frame();
    EXPECT_EQ(left.origin(), (kit::Point { 10, 10 }));
    // The left button sits 10 points in from the left edge and is 125 wide.
    EXPECT_EQ(left.width, 125);
    EXPECT_GT(left.height, 0);
    EXPECT_FALSE(cell->leftButton()->isHidden());
    EXPECT_FALSE(cell->rightButton()->isHidden());
    EXPECT_TRUE(cell->centerButton()->isHidden());

    // Without a caption the label stays hidden.
    EXPECT_TRUE(bind(pager(receiver, std::nullopt))->captionLabel()->isHidden());
}

TEST_F(ButtonTableItemCellTest, TheRightButtonStays145PointsFromTheRightEdgeInBothOrientations)
{
    auto receiver = std::make_shared<Receiver>();
    struct Case {
        kit::Idiom idiom;
        kit::Orientation orientation;
        double x;
    };
    // The right button's x is the screen width less 145: 320 - 145 = 175 on a phone in portrait,
    // 480 - 145 = 335 in landscape, 768 - 145 = 623 and 1024 - 145 = 879 on a tablet. With its 125
    // width that leaves 20 points on the right, for example 175 + 125 = 300.
    for (auto [idiom, orientation, x] : { Case { kit::Idiom::Phone, kit::Orientation::Portrait, 175 },
             Case { kit::Idiom::Phone, kit::Orientation::LandscapeLeft, 335 },
             Case { kit::Idiom::Tablet, kit::Orientation::Portrait, 623 },
             Case { kit::Idiom::Tablet, kit::Orientation::LandscapeRight, 879 } }) {
        SCOPED_TRACE(x);
        setIdiom(idiom);
        setOrientation(orientation);
        auto cell = bind(pager(receiver, "Page 1"));
        EXPECT_EQ(cell->rightButton()->frame().x, x);
        EXPECT_EQ(cell->rightButton()->frame().width, 125);
        // The caption spans the full screen width for the current idiom and orientation.
        EXPECT_EQ(cell->captionLabel()->frame().width, kit::Device::current().screenSize().width);
    }
}

TEST_F(ButtonTableItemCellTest, TheCentreButtonStartsAtHalfTheScreenLessHalfItsWidthRoundedTowardsZero)
{
    auto receiver = std::make_shared<Receiver>();
    for (const char* title : { "OK", "Go!", "Load More Threads", "     OK     " }) {
        SCOPED_TRACE(title);
        auto cell = bind(ButtonTableItem::itemCenterButtonText(&Receiver::okPressed, receiver, title));
        auto frame = cell->centerButton()->frame();
        ASSERT_GT(frame.width, 0);
        EXPECT_EQ(frame.y, 10);
        // For a 45-point button: floor(22.5) = 22, so x = 160 - 22 = 138, half the 320-point
        // screen less the rounded-down half width.
        EXPECT_EQ(frame.x, 160 - std::floor(frame.width / 2));
        // The origin is always a whole point, whatever the width.
        EXPECT_EQ(frame.x, std::floor(frame.x));
    }
    // The reading matters only for odd widths; make sure one is covered.
    auto odd = bind(ButtonTableItem::itemCenterButtonText(&Receiver::okPressed, receiver, "Go!"));
    // One of these two titles must measure odd and the other even, or the rounding would never be
    // exercised.
    auto even = bind(ButtonTableItem::itemCenterButtonText(&Receiver::okPressed, receiver, "OK"));
    EXPECT_NE(static_cast<long>(odd->centerButton()->frame().width) % 2,
        static_cast<long>(even->centerButton()->frame().width) % 2);
}

TEST_F(ButtonTableItemCellTest, EachButtonSendsItsOwnActionToItsTarget)
{
    auto receiver = std::make_shared<Receiver>();
    auto cell = bind(pager(receiver, "Page 2"));
    // sendAction returns true when the button has a live target, and the right button passes
    // itself as the sender.
    EXPECT_TRUE(cell->rightButton()->sendAction());
    EXPECT_EQ(receiver->next, 1);
    EXPECT_EQ(receiver->lastSender, cell->rightButton().get());
    EXPECT_TRUE(cell->leftButton()->sendAction());
    EXPECT_EQ(receiver->previous, 1);
    // The left press leaves the next count at 1, so each button keeps its own action.
    EXPECT_EQ(receiver->next, 1);
}

TEST_F(ButtonTableItemCellTest, ATargetThatIsGoneReceivesNothingAndNothingBreaks)
{
    auto receiver = std::make_shared<Receiver>();
    std::weak_ptr<Receiver> watched = receiver;
    auto item = pager(receiver, "Page 2");
    auto cell = bind(item);

    // Neither the item nor the cell keeps the screen alive.
    receiver.reset();
    // Only weak references remain, so the receiver is freed as soon as the test drops it.
    EXPECT_TRUE(watched.expired());
    cell->rightButton()->sendAction();
    cell->leftButton()->sendAction();
    // Pressing does nothing and the button reports no TouchUpInside action once its target has
    // expired.
    EXPECT_EQ(cell->rightButton()->actionCount(kit::ControlEvent::TouchUpInside), 0u);

    // Binding the item again after the target went wires nothing either.
    auto again = bind(item);
    again->rightButton()->sendAction();
    EXPECT_EQ(again->rightButton()->actionCount(kit::ControlEvent::TouchUpInside), 0u);
}

TEST_F(ButtonTableItemCellTest, AReusedGreyThreeButtonCellShowsOnlyTheNewCentreButtonWiredToTheNewTarget)
{
    auto oldScreen = std::make_shared<Receiver>();
    auto threeButtons = pager(oldScreen, "Page 2 of 3");
    threeButtons->setCenterButtonText(&Receiver::okPressed, oldScreen, "Jump");
    // An item with all three buttons reports gray, and the cell paints the content and caption
    // 230, 230, 230.
    ASSERT_TRUE(threeButtons->gray());
    auto cell = bind(threeButtons);
    EXPECT_EQ(cell->contentView()->backgroundColor(), kit::Color::rgb(230, 230, 230));
    EXPECT_EQ(cell->captionLabel()->backgroundColor(), kit::Color::rgb(230, 230, 230));

    auto newScreen = std::make_shared<Receiver>();
    auto ok = ButtonTableItem::itemCenterButtonText(&Receiver::okPressed, newScreen, "     OK     ");
    // The new item turns grey off explicitly so the reused cell must drop the old background.
    ok->setGray(false);
    // The table prepares a cell for reuse before binding it again.
    cell->prepareForReuse();
    cell->setObject(ok);

    // Everything the old item set is undone: hidden left, right and caption, no backgrounds, and
    // exactly one action on the centre button.
    EXPECT_TRUE(cell->leftButton()->isHidden());
    EXPECT_TRUE(cell->rightButton()->isHidden());
    EXPECT_TRUE(cell->captionLabel()->isHidden());
    EXPECT_FALSE(cell->contentView()->backgroundColor());
    EXPECT_FALSE(cell->captionLabel()->backgroundColor());
    EXPECT_EQ(cell->centerButton()->title(kit::ControlState::Normal), "     OK     ");
    EXPECT_EQ(cell->leftButton()->actionCount(kit::ControlEvent::TouchUpInside), 0u);
    EXPECT_EQ(cell->rightButton()->actionCount(kit::ControlEvent::TouchUpInside), 0u);
    EXPECT_EQ(cell->centerButton()->actionCount(kit::ControlEvent::TouchUpInside), 1u);

    cell->centerButton()->sendAction();
    // The press reaches the new screen only; the old screen's action was not left on the reused
    // button.
    EXPECT_EQ(newScreen->ok, 1);
    EXPECT_EQ(oldScreen->ok, 0);

    // Binding without the reuse step shows the same.
    cell->setObject(threeButtons);
    cell->setObject(ok);
    EXPECT_TRUE(cell->leftButton()->isHidden());
    EXPECT_FALSE(cell->contentView()->backgroundColor());
    EXPECT_EQ(cell->centerButton()->actionCount(kit::ControlEvent::TouchUpInside), 1u);
}

TEST_F(ButtonTableItemCellTest, ChangingTheCentreTitleKeepsItsActionAndAnEmptyTitleStillMakesAButton)
{
    auto receiver = std::make_shared<Receiver>();
    auto item = ButtonTableItem::itemCenterButtonText(&Receiver::okPressed, receiver, "Load More Threads");
    // An empty title still counts as a button and keeps the action set with the first title.
    item->setCButtonText("");
    ASSERT_TRUE(item->hasAnyButton());
    auto cell = bind(item);
    EXPECT_FALSE(cell->centerButton()->isHidden());
    cell->centerButton()->sendAction();
    EXPECT_EQ(receiver->ok, 1);
}

}
