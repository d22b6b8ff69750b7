/*
 * Checks CQTableLongTextItemCell: its row height is the caption wrapped to the table's text width
 * plus 20 points of padding, capped so the caption part never exceeds 2000. The other test binds
 * an item to a cell and reads the caption label's text, colour, line count and frame, then reuses
 * the cell for an item without a caption or colour.
 */
#include "StyleSheetFixture.h"

#include "core/CQTableLongTextItem.h"
#include "core/CQTableLongTextItemCell.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextMeasurer.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

using cq::CQTableLongTextItem;
using cq::CQTableLongTextItemCell;

namespace {

class CQTableLongTextItemCellTest : public StyleSheetFixture {
protected:
    double heightIn(kit::TableViewStyle style, std::optional<std::string> caption)
    {
        auto table = std::make_shared<kit::TableView>(kit::Rect { 0, 0, 320, 480 }, style);
        return CQTableLongTextItemCell::rowHeightForObject(*table, *CQTableLongTextItem::itemWithCaption(std::move(caption)));
    }
};

TEST_F(CQTableLongTextItemCellTest, RowHeightIsTheWrappedCaptionPlusPaddingCappedAt2000)
{
    const auto font = kit::StyleSheet::global()->font();
    // Heights are compared with the line height rounded up to a whole point.
    const double line = std::ceil(kit::TextMeasurer::shared()->lineHeight(font));
    // One character less than the plain row holds, one more than the grouped row does.
    const double plainWidth = 320 - 20;
    const double groupedWidth = 320 - 2 * 10 - 20;
    const double advance = kit::TextMeasurer::shared()->width("x", font);
    std::string word(static_cast<std::size_t>(plainWidth / advance), 'x');
    ASSERT_GT(word.size() * advance, groupedWidth);

    // No caption and an empty caption both leave only the 20 points of padding.
    EXPECT_EQ(heightIn(kit::TableViewStyle::Plain, std::nullopt), 20);
    EXPECT_EQ(heightIn(kit::TableViewStyle::Plain, ""), 20);
    EXPECT_EQ(heightIn(kit::TableViewStyle::Plain, word), line + 20);
    // The same word wraps onto a second line in the grouped style, so that row is taller.
    EXPECT_GT(heightIn(kit::TableViewStyle::Grouped, word), line + 20);

    std::string veryLong;
    for (int i = 0; i < 3000; ++i)
        veryLong += "lorem ipsum ";
    // About 36,000 characters would run far past the cap, so the height stops at 2000 + 20 = 2020.
    EXPECT_EQ(heightIn(kit::TableViewStyle::Plain, veryLong), 2020);
}

TEST_F(CQTableLongTextItemCellTest, TheCaptionTakesTheTextLabelsFrameAndItsOwnColourOnlyWhenSet)
{
    auto noted = CQTableLongTextItem::itemWithCaption("Drag favorite above to move to previous page");
    noted->setCaptionColor(kit::Color::gray());
    auto cell = std::make_shared<CQTableLongTextItemCell>();
    cell->setFrame({ 0, 0, 320, 60 });
    cell->setObject(noted);

    auto label = cell->captionLabel();
    EXPECT_EQ(label->text(), "Drag favorite above to move to previous page");
    EXPECT_EQ(label->textColor(), kit::Color::gray());
    EXPECT_EQ(label->numberOfLines(), 0);
    // The label fills the content bounds less 10 points on each side, wraps over any number of
    // lines, and the stock text label is hidden.
    EXPECT_EQ(label->frame(), cell->contentView()->bounds().inset({ 10, 10, 10, 10 }));
    EXPECT_TRUE(cell->textLabel()->isHidden());

    // A reused cell goes back to the sheet's colour for an item without one.
    cell->prepareForReuse();
    // An item with no caption but a link shows empty text, the style sheet's text colour and a
    // disclosure indicator.
    cell->setObject(CQTableLongTextItem::itemWithCaption(std::nullopt, "lk://help"));
    EXPECT_EQ(label->textColor(), kit::StyleSheet::global()->textColor());
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(cell->accessoryType(), kit::TableViewCellAccessory::DisclosureIndicator);
}

}
