#include "core/CQTableLongTextItemCell.h"

#include "core/CQTableLongTextItem.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextMeasurer.h"

#include <algorithm>

namespace cq {

CQTableLongTextItemCell::CQTableLongTextItemCell()
{
    auto sheet = kit::StyleSheet::global();
    caption_ = std::make_shared<kit::Label>();
    caption_->setFont(sheet->font());
    caption_->setTextColor(sheet->textColor());
    caption_->setHighlightedTextColor(sheet->highlightedTextColor());
    caption_->setTextAlignment(kit::TextAlignment::Left);
    caption_->setLineBreakMode(kit::LineBreakMode::WordWrap);
    caption_->setNumberOfLines(0);
    caption_->setBackgroundColor(kit::Color::clear());
    contentView()->addSubview(caption_);
}

double CQTableLongTextItemCell::rowHeightForObject(const kit::TableView& table, const kit::Object& object)
{
    auto* item = dynamic_cast<const CQTableLongTextItem*>(&object);
    if (!item || !item->caption())
        return 2 * kVPadding;
    double width = table.contentWidth() - 2 * table.cellMargin() - 2 * kHPadding;
    auto size = kit::TextMeasurer::shared()->size(*item->caption(), kit::StyleSheet::global()->font(),
        { std::max(width, 1.0), 0 }, kit::LineBreakMode::WordWrap);
    return std::min(size.height, kMaxTextHeight) + 2 * kVPadding;
}

void CQTableLongTextItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    kit::TableTextItemCell::setObject(object);
    // The toolkit's own label only lends its frame.
    textLabel()->setHidden(true);

    auto sheet = kit::StyleSheet::global();
    if (auto color = sheet->tableCellBackgroundColor()) {
        auto background = std::make_shared<kit::View>(bounds());
        background->setBackgroundColor(*color);
        setBackgroundView(background);
    } else {
        setBackgroundView(nullptr);
    }

    auto item = std::dynamic_pointer_cast<CQTableLongTextItem>(object);
    caption_->setFont(sheet->font());
    caption_->setTextColor(item && item->captionColor() ? *item->captionColor() : sheet->textColor());
    caption_->setText(item && item->caption() ? *item->caption() : std::string());
    caption_->sizeToFit();
    caption_->setHighlighted(textLabel()->isHighlighted());
    setNeedsLayout();
    layoutIfNeeded();
}

void CQTableLongTextItemCell::layoutSubviews()
{
    kit::TableTextItemCell::layoutSubviews();
    caption_->setFrame(textLabel()->frame());
}

void CQTableLongTextItemCell::setSelected(bool selected, bool animated)
{
    kit::TableTextItemCell::setSelected(selected, animated);
    caption_->setHighlighted(textLabel()->isHighlighted());
}

void CQTableLongTextItemCell::setHighlighted(bool highlighted, bool animated)
{
    kit::TableTextItemCell::setHighlighted(highlighted, animated);
    caption_->setHighlighted(textLabel()->isHighlighted());
}

}
