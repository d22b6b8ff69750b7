/*
 * Draws a ForumTableItem row: setObject copies the item's caption, icon address and size flag into
 * the cell and then lays it out at once, and layoutSubviews places the icon and caption according
 * to that flag.
 */
#include "core/ForumTableItemCell.h"

#include "core/ForumTableItem.h"
#include "kit/ui/StyleSheet.h"

namespace cq {

ForumTableItemCell::ForumTableItemCell()
{
    auto& caption = *captionLabel();
    caption.setFont(kit::StyleSheet::global()->tableFont());
    caption.setLineBreakMode(kit::LineBreakMode::TruncateTail);
    // Behind the caption.
    icon_ = std::make_shared<kit::ImageView>();
    contentView()->insertSubview(icon_, 0);
}

double ForumTableItemCell::rowHeightForObject(const kit::TableView&, const kit::Object&)
{
    return kRowHeight;
}

void ForumTableItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    // Any other object, or none, clears the flag, the caption and the icon.
    auto item = std::dynamic_pointer_cast<ForumTableItem>(object);
    largeImage_ = item && item->largeImage();
    kit::TableTextItemCell::setObject(object);
    standInForTextLabel();

    // Set even when empty, so that a reused cell shows nothing of its last row.
    auto& caption = *captionLabel();
    caption.setFont(kit::StyleSheet::global()->tableFont());
    caption.setText(item ? item->caption() : std::string());
    icon_->setURLPath(item ? item->imageURL() : std::string());
    // An empty image address hides the icon, so no blank frame shows beside the caption.
    icon_->setHidden(!item || item->imageURL().empty());
    matchCaptionHighlight();
    setNeedsLayout();
    layoutIfNeeded();
}

void ForumTableItemCell::layoutSubviews()
{
    kit::TableTextItemCell::layoutSubviews();
    double width = contentView()->bounds().width;
    if (largeImage_) {
        icon_->setFrame({ 5, 5, 40, 40 });
        // A large 40-point icon with 5-point margins fills the 50-point row, and the caption keeps
        // 10 points on its right, so a 320-point width gives a 249-point caption.
        captionLabel()->setFrame({ 61, 10, width - 71, 30 });
    } else {
        icon_->setFrame({ 10, 15, 24, 24 });
        captionLabel()->setFrame({ 44, 10, width - 50, 30 });
    }
}

}
