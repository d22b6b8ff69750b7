/*
 * Exercises TableView directly, without a screen. Each test gets a fresh main run loop on a manual
 * clock and a reset device, and tableWith keeps the data source alive in the fixture, attaches it
 * and reloads. The tests fix the order of touch callbacks before a selection, the routing of
 * accessory taps, and cell reuse and rebinding by cell class. They also cover cell classes that
 * opt out of reuse, cell creation while scrolling, variable row heights, editing through the data
 * source, batched updates, the section index, and the spring-back after a drag.
 */
#include "kit/ui/TableCaptionItem.h"
#include "kit/ui/TableControlCell.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableListDataSource.h"
#include "kit/ui/TableLongTextItem.h"
#include "kit/ui/TableSectionedDataSource.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableTextItemCell.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"

#include "kit/base/Device.h"
#include "kit/base/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kit;

namespace {

using Items = std::vector<std::shared_ptr<Object>>;

// A table as a styled-text table is: its touchesEnded first lets the base
// run, then raises a flag that the row handler must see.
class FlaggingTable : public TableView {
public:
    using TableView::TableView;
    // Raising the flag after the base call means a row handler that sees it set was run only after
    // this whole override returned.
    void touchesEnded(const std::vector<Touch>& touches, const TouchEvent& event) override
    {
        TableView::touchesEnded(touches, event);
        launching = true;
    }
    bool launching = false;
};

class RecordingDelegate : public TableViewDelegate {
public:
    void touchesBegan(TableView& table, const std::vector<Touch>& touches, const TouchEvent&) override
    {
        // The cell under the first touch is looked up so its highlight state at this point in the
        // chain can be recorded.
        auto cell = table.cellForRowAtIndexPath(*table.indexPathForRowAtPoint(touches[0].location));
        calls.push_back(std::string("began highlighted=") + (cell->isHighlighted() ? "1" : "0"));
    }
    void touchesEnded(TableView& table, const std::vector<Touch>& touches, const TouchEvent&) override
    {
        auto cell = table.cellForRowAtIndexPath(*table.indexPathForRowAtPoint(touches[0].location));
        // view=label records whether the touch arrived with the cell's text label as its view.
        calls.push_back(std::string("ended highlighted=") + (cell->isHighlighted() ? "1" : "0")
            + " view=" + (touches[0].view.lock() == cell->textLabel() ? "label" : "other"));
    }
    void didSelectRowAtIndexPath(TableView& table, const IndexPath& indexPath) override
    {
        // Every table this delegate is attached to in this file is a FlaggingTable, which is what
        // makes the static cast hold.
        auto& flagging = static_cast<FlaggingTable&>(table);
        calls.push_back("select " + indexPath.describe() + " launching=" + (flagging.launching ? "1" : "0"));
        // Clearing the flag means each later selection has to see it raised again by its own
        // touch.
        flagging.launching = false;
    }
    void accessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath& indexPath) override
    {
        calls.push_back("accessory " + indexPath.describe());
    }
    std::vector<std::string> calls;
};

// Cells that every row gets afresh, as the post rows do.
class OwnCell : public TableTextItemCell {
public:
    // Turning reuse off gives the cell an empty reuse identifier and makes the table drop old
    // cells of this class.
    static constexpr bool kReusesCells = false;
};

class OwnCellList : public TableListDataSource {
public:
    using TableListDataSource::TableListDataSource;
    const TableCellClass& cellClassForObject(const TableView&, const Object&) const override
    {
        // Every row gets OwnCell, whatever object it holds.
        return TableCellClass::of<OwnCell>();
    }
};

// A list whose rows may be deleted and moved.
class EditableList : public TableListDataSource {
public:
    using TableListDataSource::TableListDataSource;
    bool canEditRowAtIndexPath(const TableView&, const IndexPath&) const override { return true; }
    // Row 0 is pinned; any other row may move.
    bool canMoveRowAtIndexPath(const TableView&, const IndexPath& indexPath) const override { return indexPath.row > 0; }
};

std::shared_ptr<TableTextItem> text(const std::string& t, const std::string& url = {}) { return TableTextItem::make(t, url); }

std::string textOf(const std::shared_ptr<TableViewCell>& cell)
{
    // Returns an empty string for a null cell or one without a label, so tests can compare
    // directly.
    return cell && cell->hasTextLabel() ? cell->textLabel()->text() : "";
}

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A reset main loop with a manual clock keeps scheduled work from depending on real time.
        // TearDown resets the loop again so no test inherits another's queue.
        RunLoop::resetMain();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Device::resetCurrent();
    }
    void TearDown() override { RunLoop::resetMain(); }

    std::shared_ptr<TableView> tableWith(std::shared_ptr<TableViewDataSource> source, double height = 0)
    {
        // The fixture holds the data source for the whole test, apart from whatever the table
        // keeps.
        source_ = std::move(source);
        // A height of 0 is the default; tests that need visible rows to be counted pass a real
        // height.
        auto table = std::make_shared<TableView>(Rect { 0, 0, 320, height });
        table->setDataSource(source_);
        table->reloadData();
        return table;
    }

    std::shared_ptr<TableViewDataSource> source_;
};

TEST_F(TableViewTest, ATapReachesTheRowHandlerOnlyAfterTheWholeTouchChain)
{
    auto source = TableListDataSource::make(Items { text("Post one", "lk://post/1"), text("Post two", "lk://post/2") });
    auto table = std::make_shared<FlaggingTable>(Rect { 0, 0, 320, 400 });
    auto delegate = std::make_shared<RecordingDelegate>();
    table->setDataSource(source);
    table->setDelegate(delegate);

    auto cell = table->cellForRowAtIndexPath({ 0, 1 });
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(table->tapRowAtIndexPath({ 0, 1 }, cell->textLabel()));

    // Expected order: began sees the row highlighted, ended sees the highlight cleared and the
    // label as the touched view, and the selection then sees launching=1.
    EXPECT_EQ(delegate->calls, (std::vector<std::string> {
                                   "began highlighted=1",
                                   "ended highlighted=0 view=label",
                                   "select [0, 1] launching=1",
                               }));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 1 }));
    EXPECT_TRUE(cell->isSelected());
}

TEST_F(TableViewTest, TheDetailButtonGoesToItsOwnCallAndOtherAccessoriesSelectTheRow)
{
    // Giving both a URL and an accessory URL yields a detail disclosure button, whose tap goes to
    // its own delegate call.
    auto withDetail = TableTextItem::make("Choice", "lk://search/detail", "lk://search/detail");
    auto table = std::make_shared<FlaggingTable>(Rect { 0, 0, 320, 400 });
    auto source = TableListDataSource::make(Items { withDetail, text("Plain", "lk://x") });
    auto delegate = std::make_shared<RecordingDelegate>();
    table->setDataSource(source);
    table->setDelegate(delegate);

    table->tapAccessoryAtIndexPath({ 0, 0 });
    table->tapAccessoryAtIndexPath({ 0, 1 });

    // Four entries means the plain row's accessory tap added three more, ending in a full row
    // selection.
    ASSERT_EQ(delegate->calls.size(), 4u);
    EXPECT_EQ(delegate->calls[0], "accessory [0, 0]");
    EXPECT_EQ(delegate->calls[3], "select [0, 1] launching=1");
}

TEST_F(TableViewTest, AReusedCellShowsNothingOfItsPreviousItem)
{
    auto linked = TableTextItem::make("Alpha", "lk://alpha", "lk://alpha/more");
    auto source = std::make_shared<TableListDataSource>(Items { linked });
    auto table = tableWith(source);
    auto cell = table->cellForRowAtIndexPath({ 0, 0 });
    // The row is selected before the reload so the test can confirm the selection does not survive
    // reuse.
    table->selectRowAtIndexPath({ 0, 0 }, false, TableViewScrollPosition::None);
    ASSERT_EQ(cell->accessoryType(), TableViewCellAccessory::DetailDisclosureButton);

    // The items are replaced in place, and only reloadData makes the table rebind.
    source->items() = { text("Beta") };
    table->reloadData();

    auto reused = table->cellForRowAtIndexPath({ 0, 0 });
    EXPECT_EQ(reused, cell) << "a cell of the same class is reused";
    EXPECT_EQ(textOf(reused), "Beta");
    EXPECT_EQ(reused->object(), source->items()[0]);
    EXPECT_EQ(reused->accessoryType(), TableViewCellAccessory::None);
    // A plain text item without a URL gets no accessory and no selection style, so nothing of the
    // linked item remains.
    EXPECT_EQ(reused->selectionStyle(), TableViewCellSelectionStyle::None);
    EXPECT_FALSE(reused->isSelected());
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableViewTest, AReusedControlCellGivesBackThePreviousControl)
{
    auto username = std::make_shared<TextField>(Rect { 0, 0, 200, 24 });
    auto password = std::make_shared<TextField>(Rect { 0, 0, 200, 24 });
    auto source = std::make_shared<TableListDataSource>(Items { TableControlItem::make("User", username) });
    auto table = tableWith(source);
    auto cell = std::dynamic_pointer_cast<TableControlCell>(table->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(username->isDescendantOf(cell.get()));

    // A bare TextField replaces the captioned control item. The reused cell swaps in the new
    // control, detaches the old one and drops the "User" caption.
    source->items() = { password };
    table->reloadData();

    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 }), cell);
    EXPECT_EQ(cell->control(), password);
    EXPECT_TRUE(password->isDescendantOf(cell.get()));
    EXPECT_EQ(username->superview(), nullptr);
    EXPECT_EQ(textOf(cell), "") << "the caption of the previous item is gone";
}

TEST_F(TableViewTest, CellsAreReusedOnlyWithinTheirClass)
{
    auto source = std::make_shared<TableListDataSource>(Items { text("Text"), TableCaptionItem::make("Value", "Caption") });
    auto table = tableWith(source);
    // Swapping the row order forces each row onto a cell of its own item's class. Reuse
    // identifiers are the namespaced class name.
    source->items() = { TableCaptionItem::make("Value", "Caption"), text("Text") };
    table->reloadData();

    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 })->typeName(), "TableCaptionItemCell");
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 1 })->typeName(), "TableTextItemCell");
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 1 })->reuseIdentifier(), "kit::TableTextItemCell");
}

TEST_F(TableViewTest, ACellClassWithoutReuseGivesEveryRowANewCellAndReleasesTheOld)
{
    auto source = std::make_shared<OwnCellList>(Items { text("Alpha") });
    auto table = tableWith(source);
    // A weak pointer lets the test see whether the table released the cell without keeping it
    // alive itself.
    std::weak_ptr<TableViewCell> first = table->cellForRowAtIndexPath({ 0, 0 });
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(first.lock()->reuseIdentifier(), "");

    source->items() = { text("Beta") };
    table->reloadData();

    auto second = table->cellForRowAtIndexPath({ 0, 0 });
    EXPECT_TRUE(first.expired()) << "the table keeps no cell of the class for later rows";
    EXPECT_EQ(textOf(second), "Beta");
}

TEST_F(TableViewTest, ScrollingMakesCellsOnlyForRowsInViewAndRebindsThemOnTheWayBack)
{
    Items rows;
    for (int i = 0; i < 30; ++i) {
        rows.push_back(text("Row " + std::to_string(i)));
    }
    // Rows are 44 points high, so a 100-point table shows rows 0 to 2 (0 to 132), which makes
    // three cells.
    auto table = tableWith(TableListDataSource::make(rows), 100);
    EXPECT_EQ(table->visibleCells().size(), 3u);

    table->scrollToRowAtIndexPath({ 0, 29 }, TableViewScrollPosition::Bottom, true);
    // Once scrolled to row 29, row 0 is off screen and has no cell.
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 }), nullptr);
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({ 0, 29 })), "Row 29");
    EXPECT_TRUE(table->lastScrollAnimated());
    table->scrollToTop(false);

    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({ 0, 0 })), "Row 0");
    // Content height is 30 rows times 44 points, 1320. The loose bound of four cells allows a
    // partly visible extra row after scrolling back.
    EXPECT_EQ(table->contentSize().height, 30 * 44);
    EXPECT_LE(table->visibleCells().size(), 4u);
}

TEST_F(TableViewTest, VariableRowHeightsComeFromTheCellClassOfEachItem)
{
    std::string longText(400, 'x');
    auto source = TableListDataSource::make(Items { text("Short"), TableLongTextItem::make(longText) });
    auto table = tableWith(source);
    // Until variable heights are on and the table reloads, every row is 44, however long its text.
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 1 }).height, 44);

    table->setVariableHeightRows(true);
    table->reloadData();

    double expected = TableTextItemCell::rowHeightForObject(*table, *source->items()[1]);
    EXPECT_GT(expected, 100);
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 0 }).height, 44);
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 1 }).height, expected);
    // Row 0 keeps 44 points, so row 1 starts at y 44.
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 1 }).y, 44);
}

TEST_F(TableViewTest, EditingDeletesAndMovesThroughTheDataSourceAndRecordsTheAnimation)
{
    auto source = std::make_shared<EditableList>(Items { text("A"), text("B"), text("C") });
    auto table = tableWith(source);

    // Moves are refused outside edit mode. Row 0 is also refused because canMoveRowAtIndexPath
    // pins it.
    EXPECT_FALSE(table->userMovesRow({ 0, 1 }, { 0, 2 })) << "moving needs edit mode";
    table->setEditing(true, true);
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 0 })->isEditing());
    EXPECT_FALSE(table->userMovesRow({ 0, 0 }, { 0, 2 })) << "the first row may not move";
    // Moving row 1 to 2 turns A B C into A C B. Deleting row 0 then leaves C B, which is why row 0
    // reads "C".
    EXPECT_TRUE(table->userMovesRow({ 0, 1 }, { 0, 2 }));
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({ 0, 2 })), "B");

    EXPECT_TRUE(table->userDeletesRow({ 0, 0 }));

    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({ 0, 0 })), "C");
    // Only the delete is logged as an update, with automatic animation; the user's move adds no
    // entry.
    ASSERT_EQ(table->updates().size(), 1u);
    EXPECT_EQ(table->updates()[0].kind, TableUpdate::Kind::DeleteRows);
    EXPECT_EQ(table->updates()[0].rows, (std::vector<IndexPath> { { 0, 0 } }));
    EXPECT_EQ(table->updates()[0].animation, TableViewRowAnimation::Automatic);
}

TEST_F(TableViewTest, RowsAndSectionsChangedInOneBatchApplyTogether)
{
    auto source = std::make_shared<TableSectionedDataSource>(std::vector<TableSectionedDataSource::Section> { { text("A") } },
        std::vector<std::string> { "First" });
    auto table = tableWith(source);

    // Data-source changes made inside the batch stay invisible to the table until endUpdates,
    // which applies them together.
    table->beginUpdates();
    source->addSection("Second", { text("B"), text("C") });
    table->insertSections({ 1 }, TableViewRowAnimation::Fade);
    source->items()[0].push_back(text("A2"));
    table->insertRowsAtIndexPaths({ { 0, 1 } }, TableViewRowAnimation::Top);
    EXPECT_EQ(table->numberOfSections(), 1) << "nothing applies before the batch ends";
    table->endUpdates();

    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->titleForHeaderInSection(1), "Second");
    ASSERT_EQ(table->updates().size(), 2u);
    EXPECT_EQ(table->updates()[0].animation, TableViewRowAnimation::Fade);
    // Updates are logged in call order, each keeping the animation it was given.
    EXPECT_EQ(table->updates()[1].animation, TableViewRowAnimation::Top);
}

TEST_F(TableViewTest, TheSideIndexGoesToTheFirstSectionStartingWithTheEntry)
{
    class Online : public TableSectionedDataSource {
    public:
        using TableSectionedDataSource::TableSectionedDataSource;
        // "B" matches the "Bert" header in section 1. "Z" matches no header, so the tap returns
        // false.
        std::vector<std::string> sectionIndexTitles(const TableView&) const override { return { "#", "A", "B", "Z" }; }
    };
    std::vector<TableSectionedDataSource::Section> rows(3);
    for (int i = 0; i < 10; ++i) {
        rows[0].push_back(text("a"));
        rows[1].push_back(text("b"));
        rows[2].push_back(text("c"));
    }
    // Ten rows per section in a 200-point table give enough content to scroll section 1's header
    // to the top.
    auto table = tableWith(std::make_shared<Online>(rows, std::vector<std::string> { "Anna", "Bert", "Carl" }), 200);

    EXPECT_TRUE(table->tapSectionIndexTitle("B"));
    EXPECT_EQ(table->contentOffset().y, table->rectForHeaderInSection(1).y);
    EXPECT_FALSE(table->tapSectionIndexTitle("Z"));
}

TEST_F(TableViewTest, ADragPastTheTopSpringsBackAfterTheDelegateSawIt)
{
    class Puller : public TableViewDelegate {
    public:
        // The offset is captured at the end of the drag, before any spring-back, which is why it
        // reads -70 while the table ends at 0.
        void scrollViewDidEndDragging(ScrollView& view, bool) override { seen = view.contentOffset().y; }
        double seen = 0;
    };
    auto table = tableWith(TableListDataSource::make(Items { text("A") }), 300);
    auto puller = std::make_shared<Puller>();
    table->setDelegate(puller);

    table->dragTo({ 0, -70 });

    EXPECT_EQ(puller->seen, -70);
    EXPECT_EQ(table->contentOffset().y, 0);
}

}
