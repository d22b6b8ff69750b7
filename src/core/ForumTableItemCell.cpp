#include "core/ForumTableItemCell.h"

#include "core/ForumTableItem.h"
#include "kit/ui/StyleSheet.h"

namespace cq {

ForumTableItemCell::ForumTableItemCell()
{
    auto sheet = kit::StyleSheet::global();
    caption_ = std::make_shared<kit::Label>();
    caption_->setFont(sheet->tableFont());
    caption_->setTextColor(sheet->textColor());
    caption_->setHighlightedTextColor(sheet->highlightedTextColor());
    caption_->setTextAlignment(kit::TextAlignment::Left);
    caption_->setLineBreakMode(kit::LineBreakMode::TruncateTail);
    caption_->setBackgroundColor(kit::Color::clear());
    icon_ = std::make_shared<kit::ImageView>();
    contentView()->addSubview(icon_);
    contentView()->addSubview(caption_);
}

double ForumTableItemCell::rowHeightForObject(const kit::TableView&, const kit::Object&)
{
    return kRowHeight;
}

void ForumTableItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    auto item = std::dynamic_pointer_cast<ForumTableItem>(object);
    largeImage_ = item && item->largeImage();
    kit::TableTextItemCell::setObject(object);
    // The toolkit's own label is not drawn; the caption label takes its place.
    textLabel()->setHidden(true);

    auto sheet = kit::StyleSheet::global();
    if (auto color = sheet->tableCellBackgroundColor()) {
        auto background = std::make_shared<kit::View>(bounds());
        background->setBackgroundColor(*color);
        setBackgroundView(background);
    } else {
        setBackgroundView(nullptr);
    }

    // Set even when empty, so that a reused cell shows nothing of its last row.
    caption_->setFont(sheet->tableFont());
    caption_->setText(item ? item->caption() : std::string());
    icon_->setURLPath(item ? item->imageURL() : std::string());
    icon_->setHidden(!item || item->imageURL().empty());
    caption_->setHighlighted(textLabel()->isHighlighted());
    setNeedsLayout();
    layoutIfNeeded();
}

void ForumTableItemCell::layoutSubviews()
{
    kit::TableTextItemCell::layoutSubviews();
    double width = contentView()->bounds().width;
    if (largeImage_) {
        icon_->setFrame({ 5, 5, 40, 40 });
        caption_->setFrame({ 61, 10, width - 71, 30 });
    } else {
        icon_->setFrame({ 10, 15, 24, 24 });
        caption_->setFrame({ 44, 10, width - 50, 30 });
    }
}

void ForumTableItemCell::setSelected(bool selected, bool animated)
{
    kit::TableTextItemCell::setSelected(selected, animated);
    caption_->setHighlighted(textLabel()->isHighlighted());
}

void ForumTableItemCell::setHighlighted(bool highlighted, bool animated)
{
    kit::TableTextItemCell::setHighlighted(highlighted, animated);
    caption_->setHighlighted(textLabel()->isHighlighted());
}

}
