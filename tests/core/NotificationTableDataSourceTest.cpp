/*
 * Checks NotificationTableDataSource against a grouped 320 by 480 table view. The first test
 * checks which cell class the source picks for each kind of row object. The second checks that
 * items given per section, with titles, appear as titled sections, and that a row holding a bare
 * control never shows a highlight or selection.
 */
#include "support/ScreenTest.h"

#include "core/ButtonTableItem.h"
#include "core/ButtonTableItemCell.h"
#include "core/GenericControlCell.h"
#include "core/NotificationTableDataSource.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableControlCell.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableLongTextItem.h"
#include "kit/ui/TableTextItemCell.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using cq::NotificationTableDataSource;

class NotificationTableDataSourceTest : public cqtest::ScreenTest {
protected:
    // Each test gets its own grouped table with this frame.
    std::shared_ptr<kit::TableView> table = std::make_shared<kit::TableView>(kit::Rect { 0, 0, 320, 480 }, kit::TableViewStyle::Grouped);
};

TEST_F(NotificationTableDataSourceTest, GivesButtonRowsAndBareControlsTheSystemsCells)
{
    // An empty source is enough for this test, which only asks it to map objects to cell classes.
    auto source = NotificationTableDataSource::initWithItems({}, {});
    struct Case {
        const char* name;
        std::shared_ptr<kit::Object> object;
        // Cell classes are compared by name.
        const kit::TableCellClass& cell;
    };
    const Case cases[] = {
        { "button row", std::make_shared<cq::ButtonTableItem>(), kit::TableCellClass::of<cq::ButtonTableItemCell>() },
        { "switch", std::make_shared<kit::Switch>(), kit::TableCellClass::of<cq::GenericControlCell>() },
        { "text field", std::make_shared<kit::TextField>(), kit::TableCellClass::of<cq::GenericControlCell>() },
        { "text view", std::make_shared<kit::TextView>(), kit::TableCellClass::of<cq::GenericControlCell>() },
        { "long text", kit::TableLongTextItem::make("text"), kit::TableCellClass::of<kit::TableTextItemCell>() },
        { "captioned control", kit::TableControlItem::make("Name", std::make_shared<kit::TextField>()),
            kit::TableCellClass::of<kit::TableControlCell>() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(source->cellClassForObject(*table, *c.object).name(), c.cell.name()) << c.name;
}

TEST_F(NotificationTableDataSourceTest, ShowsSectionsWithTheirTitlesAndNeverLightsAControlRow)
{
    auto field = std::make_shared<kit::TextField>();
    auto source = NotificationTableDataSource::initWithItems(
        { { kit::TableLongTextItem::make("Intro") }, { field } }, { "About", "Account" });
    table->setDataSource(source);
    table->reloadData();
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->titleForHeaderInSection(0), "About");
    EXPECT_EQ(table->titleForHeaderInSection(1), "Account");

    // Section 1, row 0 is the bare text field, which must be wrapped in a GenericControlCell that
    // holds that same field.
    auto cell = std::dynamic_pointer_cast<cq::GenericControlCell>(table->cellForRowAtIndexPath({ 1, 0 }));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->control(), field);
    // Both requests are ignored: the cell stays unhighlighted and unselected, and its selection
    // style is None.
    cell->setHighlighted(true);
    cell->setSelected(true);
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(cell->selectionStyle(), kit::TableViewCellSelectionStyle::None);
}

}
