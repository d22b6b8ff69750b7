/*
 * Checks how the forum screen's data source picks a cell class for each kind of row item, what it
 * reports when its one section holds no rows, and that a thread row becomes a thread summary cell
 * showing the item's title. Each test builds its own 320-wide table, because the data source
 * methods take the table as an argument.
 */
#include "core/StyleSheetFixture.h"

#include "core/ButtonTableItem.h"
#include "core/ButtonTableItemCell.h"
#include "core/CQTableLongTextItem.h"
#include "core/CQTableLongTextItemCell.h"
#include "core/ForumTableItem.h"
#include "core/ForumTableItemCell.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableTextItemCell.h"
#include "kit/ui/TableView.h"
#include "rows/ForumTableViewDataSource.h"
#include "rows/ThreadSummaryTableItem.h"
#include "rows/ThreadSummaryTableItemCell.h"

#include <memory>

using cq::ForumTableViewDataSource;

namespace {

class ForumTableViewDataSourceTest : public StyleSheetFixture { };

TEST_F(ForumTableViewDataSourceTest, EachRowKindGetsItsOwnCell)
{
    // The table is only there to be passed to cellClassForObject; a default-constructed data
    // source is enough to ask about cell classes.
    auto table = std::make_shared<kit::TableView>(kit::Rect { 0, 0, 320, 480 });
    ForumTableViewDataSource source;
    auto thread = cq::ThreadSummaryTableItem::itemWithText("T", std::nullopt, "p", "d", 0, false, "");
    EXPECT_EQ(source.cellClassForObject(*table, *thread), kit::TableCellClass::of<cq::ThreadSummaryTableItemCell>());
    EXPECT_EQ(source.cellClassForObject(*table, *cq::ForumTableItem::itemWithCaption("Sub", "", "")),
        kit::TableCellClass::of<cq::ForumTableItemCell>());
    EXPECT_EQ(source.cellClassForObject(*table, cq::ButtonTableItem()), kit::TableCellClass::of<cq::ButtonTableItemCell>());
    EXPECT_EQ(source.cellClassForObject(*table, cq::CQTableLongTextItem()),
        kit::TableCellClass::of<cq::CQTableLongTextItemCell>());
    // A plain text item, which is none of the forum's own row kinds, gets the toolkit's own text
    // cell.
    EXPECT_EQ(source.cellClassForObject(*table, kit::TableTextItem("plain")), kit::TableCellClass::of<kit::TableTextItemCell>());
}

TEST_F(ForumTableViewDataSourceTest, AnEmptyListSaysThereAreNoVisibleThreads)
{
    auto table = std::make_shared<kit::TableView>(kit::Rect { 0, 0, 320, 480 });
    // One section with no items and a blank heading; isEmpty is still true here, so it goes by
    // rows rather than by sections.
    auto source = ForumTableViewDataSource::make({ {} }, { "" });
    EXPECT_TRUE(source->isEmpty(*table));
    EXPECT_EQ(source->titleForEmpty(), "No Visible Threads");
    EXPECT_EQ(source->subtitleForEmpty(), "There are no threads that you have permission to view in this forum.");
}

TEST_F(ForumTableViewDataSourceTest, ATableMakesThreadCellsWithTheirRowHeight)
{
    auto table = std::make_shared<kit::TableView>(kit::Rect { 0, 0, 320, 480 });
    auto item = cq::ThreadSummaryTableItem::itemWithText("Hello", std::nullopt, "p", "d", 1, false, "lk://threadView/1");
    auto source = ForumTableViewDataSource::make({ { item } }, { "Threads" });
    // Row 0 of section 0 is the one thread item, so the cell returned must be a
    // ThreadSummaryTableItemCell filled from it.
    auto cell = source->cellForRowAtIndexPath(*table, kit::IndexPath { 0, 0 });
    auto threadCell = std::dynamic_pointer_cast<cq::ThreadSummaryTableItemCell>(cell);
    ASSERT_TRUE(threadCell);
    EXPECT_EQ(threadCell->threadTitleLabel()->text(), "Hello");
    // The height comes from the cell class chosen for the item, not from the cell instance: 65
    // points for this thread row.
    EXPECT_EQ(source->cellClassForObject(*table, *item).rowHeight(*table, *item), 65);
}

}
