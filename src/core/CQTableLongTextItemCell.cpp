/*
 * Sizes and fills the wrapped-caption row. rowHeightForObject measures the caption, setObject
 * fills the caption label, and layoutSubviews copies the toolkit label's frame onto it.
 */
#include "core/CQTableLongTextItemCell.h"

#include "core/CQTableLongTextItem.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextMeasurer.h"

#include <algorithm>

namespace cq {

CQTableLongTextItemCell::CQTableLongTextItemCell()
{
    auto& caption = *captionLabel();
    caption.setFont(kit::StyleSheet::global()->font());
    caption.setLineBreakMode(kit::LineBreakMode::WordWrap);
    caption.setNumberOfLines(0);
}

double CQTableLongTextItemCell::rowHeightForObject(const kit::TableView& table, const kit::Object& object)
{
    auto* item = dynamic_cast<const CQTableLongTextItem*>(&object);
    if (!item || !item->caption())
        return 2 * kVPadding;
    // The measuring width is the table's content width less both cell margins and both paddings.
    // It is kept at least 1, so a narrow table never measures against zero or less.
    double width = table.contentWidth() - 2 * table.cellMargin() - 2 * kHPadding;
    auto size = kit::TextMeasurer::shared()->size(*item->caption(), kit::StyleSheet::global()->font(),
        { std::max(width, 1.0), 0 }, kit::LineBreakMode::WordWrap);
    return std::min(size.height, kMaxTextHeight) + 2 * kVPadding;
}

void CQTableLongTextItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    kit::TableTextItemCell::setObject(object);
    standInForTextLabel();

    auto sheet = kit::StyleSheet::global();
    auto item = std::dynamic_pointer_cast<CQTableLongTextItem>(object);
    auto& caption = *captionLabel();
    caption.setFont(sheet->font());
    caption.setTextColor(item && item->captionColor() ? *item->captionColor() : sheet->textColor());
    caption.setText(item && item->caption() ? *item->caption() : std::string());
    caption.sizeToFit();
    matchCaptionHighlight();
    // Layout is forced here so the caption takes the toolkit label's frame right away instead of
    // at the next layout pass.
    setNeedsLayout();
    layoutIfNeeded();
}

void CQTableLongTextItemCell::layoutSubviews()
{
    kit::TableTextItemCell::layoutSubviews();
    // This must follow the base layout, which places the toolkit label first.
    captionLabel()->setFrame(textLabel()->frame());
}

}
