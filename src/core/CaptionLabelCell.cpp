/*
 * Lays a caption label over a toolkit text cell and keeps its highlight in step with the toolkit's
 * hidden label.
 */
#include "core/CaptionLabelCell.h"

#include "kit/ui/StyleSheet.h"

namespace cq {

CaptionLabelCell::CaptionLabelCell()
{
    auto sheet = kit::StyleSheet::global();
    caption_ = std::make_shared<kit::Label>();
    caption_->setTextColor(sheet->textColor());
    caption_->setHighlightedTextColor(sheet->highlightedTextColor());
    caption_->setTextAlignment(kit::TextAlignment::Left);
    caption_->setBackgroundColor(kit::Color::clear());
    contentView()->addSubview(caption_);
}

void CaptionLabelCell::standInForTextLabel()
{
    textLabel()->setHidden(true);
    if (auto color = kit::StyleSheet::global()->tableCellBackgroundColor()) {
        // A fresh background view sized to the current bounds is made at each call; without a
        // sheet colour the background view is removed.
        auto background = std::make_shared<kit::View>(bounds());
        background->setBackgroundColor(*color);
        setBackgroundView(background);
    } else {
        setBackgroundView(nullptr);
    }
}

void CaptionLabelCell::matchCaptionHighlight()
{
    caption_->setHighlighted(textLabel()->isHighlighted());
}

void CaptionLabelCell::setSelected(bool selected, bool animated)
{
    // The base call updates the toolkit label's highlight first, so the caption copies the new
    // state.
    kit::TableTextItemCell::setSelected(selected, animated);
    matchCaptionHighlight();
}

void CaptionLabelCell::setHighlighted(bool highlighted, bool animated)
{
    kit::TableTextItemCell::setHighlighted(highlighted, animated);
    matchCaptionHighlight();
}

}
