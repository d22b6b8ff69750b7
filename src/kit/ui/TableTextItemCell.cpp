/*
 * Sets up a text cell for several item kinds. Long-text and grey-text items wrap over many lines
 * and get measured heights, button items show centred text in the link colour, and other text
 * items show one truncated line. setObject chooses the label style, the accessory and the
 * selection style from the item's kind and its addresses, then lays out at once so the label frame
 * matches the row.
 */
#include "kit/ui/TableTextItemCell.h"

#include "kit/ui/StyleSheet.h"
#include "kit/ui/TableButtonItem.h"
#include "kit/ui/TableGrayTextItem.h"
#include "kit/ui/TableLongTextItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextMeasurer.h"

namespace kit {

namespace {

bool wraps(const Object& object)
{
    // Only these two kinds wrap; every other object keeps one line and the fixed row height.
    return dynamic_cast<const TableLongTextItem*>(&object) || dynamic_cast<const TableGrayTextItem*>(&object);
}

Font fontFor(const Object& object)
{
    auto sheet = StyleSheet::global();
    if (wraps(object)) {
        return sheet->font();
    }
    return sheet->tableFont();
}

}

double TableTextItemCell::rowHeightForObject(const TableView& table, const Object& object)
{
    auto* item = dynamic_cast<const TableTextItem*>(&object);
    if (!item || !wraps(object)) {
        return kDefaultRowHeight;
    }
    // The text width is the table's width minus the cell margin and the padding on both sides; a
    // result that is not positive is measured at width 1.
    double width = table.contentWidth() - 2 * table.cellMargin() - 2 * kHPadding;
    Size size = TextMeasurer::shared()->size(item->text(), fontFor(object), { width > 0 ? width : 1, 0 });
    // The height of the wrapped text plus padding, with no minimum, so a short note can be lower
    // than the default row.
    return size.height + 2 * kVPadding;
}

void TableTextItemCell::setObject(const std::shared_ptr<Object>& object)
{
    TableViewCell::setObject(object);
    auto sheet = StyleSheet::global();
    auto label = textLabel();
    auto item = std::dynamic_pointer_cast<TableTextItem>(object);
    label->setText(item ? item->text() : std::string());
    label->setHighlightedTextColor(sheet->highlightedTextColor());
    // Button items are detected separately because their colour, alignment and accessory differ
    // from a plain link row.
    bool isButton = std::dynamic_pointer_cast<TableButtonItem>(object) != nullptr;
    if (object && wraps(*object)) {
        bool gray = std::dynamic_pointer_cast<TableGrayTextItem>(object) != nullptr;
        label->setFont(fontFor(*object));
        label->setTextColor(gray ? sheet->tableSubTextColor() : sheet->textColor());
        label->setTextAlignment(gray ? TextAlignment::Center : TextAlignment::Left);
        label->setNumberOfLines(0);
        label->setLineBreakMode(LineBreakMode::WordWrap);
    } else {
        label->setFont(sheet->tableFont());
        label->setTextColor(isButton ? sheet->linkTextColor() : sheet->textColor());
        label->setTextAlignment(isButton ? TextAlignment::Center : TextAlignment::Left);
        label->setNumberOfLines(1);
        label->setLineBreakMode(LineBreakMode::TruncateTail);
    }

    bool linked = item && !item->URL().empty();
    if (item && !item->accessoryURL().empty()) {
        // The accessory address wins over the link: a row with both shows the detail button, not
        // the arrow.
        setAccessoryType(TableViewCellAccessory::DetailDisclosureButton);
    } else if (linked && !isButton) {
        setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
    } else {
        setAccessoryType(TableViewCellAccessory::None);
    }
    // Rows that do nothing on tap show no selection highlight.
    bool selectable = linked || isButton || (item && !item->accessoryURL().empty());
    setSelectionStyle(selectable ? TableViewCellSelectionStyle::Blue : TableViewCellSelectionStyle::None);

    // A sheet may colour the selection of every text row.
    if (auto color = sheet->selectedBackgroundViewColor()) {
        // The background view is sized to the cell's frame as it is at this call.
        auto selected = std::make_shared<View>(frame());
        selected->setBackgroundColor(*color);
        setSelectedBackgroundView(selected);
    } else {
        setSelectedBackgroundView(nullptr);
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void TableTextItemCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    if (hasTextLabel()) {
        textLabel()->setFrame(paddedContentBounds());
    }
}

}
