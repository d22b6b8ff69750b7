/*
 * Lays out a TableCaptionItem as a fixed-width bold caption in the detail label, with the
 * single-line text in the text label beside it. setObject styles both labels and lays the cell out
 * at once, so the frames are set before the cell is shown.
 */
#include "kit/ui/TableCaptionItemCell.h"

#include "kit/ui/StyleSheet.h"
#include "kit/ui/TableCaptionItem.h"

namespace kit {

double TableCaptionItemCell::rowHeightForObject(const TableView&, const Object&)
{
    return kDefaultRowHeight;
}

void TableCaptionItemCell::setObject(const std::shared_ptr<Object>& object)
{
    TableViewCell::setObject(object);
    auto sheet = StyleSheet::global();
    auto item = std::dynamic_pointer_cast<TableCaptionItem>(object);
    auto caption = detailTextLabel();
    caption->setText(item ? item->caption() : std::string());
    caption->setFont(Font::boldSystem(13));
    caption->setTextColor(sheet->linkTextColor());
    caption->setTextAlignment(TextAlignment::Right);
    auto text = textLabel();
    text->setText(item ? item->text() : std::string());
    text->setFont(sheet->font());
    text->setTextColor(sheet->textColor());
    text->setNumberOfLines(1);
    showLink(item && !item->URL().empty());
    setNeedsLayout();
    layoutIfNeeded();
}

void TableCaptionItemCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    Rect inner = paddedContentBounds();
    detailTextLabel()->setFrame({ inner.x, inner.y, kCaptionWidth, inner.height });
    double textX = inner.x + kCaptionWidth + kHPadding;
    // With inner x 10 and maxX 310, the caption spans 10 to 85, and the text starts at 85 plus
    // kHPadding and runs to 310.
    textLabel()->setFrame({ textX, inner.y, inner.maxX() - textX, inner.height });
}

}
