/*
 * Fills an attachment row from a CQAttachmentItem: a thumbnail made on first use, the name the
 * forum will show, and the item's progress and done labels, which the cell borrows and only
 * places. setObject and prepareForReuse both drop the labels held for the previous item before
 * anything new is shown. layoutSubviews then adds whichever label applies to the content view. A
 * label is taken out of its superview only while that is still this cell's content view, because
 * another cell may already have adopted it.
 */
#include "composer/CQAttachmentItemCell.h"

#include "composer/CQAttachmentItem.h"

#include "kit/ui/ActivityLabel.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

namespace cq {

double CQAttachmentItemCell::rowHeightForObject(const kit::TableView&, const kit::Object&)
{
    return kRowHeight;
}

std::shared_ptr<kit::ImageView> CQAttachmentItemCell::aImage()
{
    if (!aImage_) {
        aImage_ = std::make_shared<kit::ImageView>(kit::Rect { 5, 5, 110, 110 });
        aImage_->setBackgroundColor(kit::Color::clear());
        aImage_->setStyleName("dropdown");
        aImage_->setContentMode(kit::ContentMode::AspectFit);
        contentView()->addSubview(aImage_);
    }
    return aImage_;
}

void CQAttachmentItemCell::dropLabels()
{
    // The labels are the item's: they leave this cell but are not changed.
    if (aActivity_ && aActivity_->superview() == contentView()) {
        // Without the superview check, a cell being reused could pull a label out of the row that
        // now shows the same item.
        aActivity_->removeFromSuperview();
    }
    if (aDoneLabel_ && aDoneLabel_->superview() == contentView()) {
        aDoneLabel_->removeFromSuperview();
    }
    aActivity_.reset();
    aDoneLabel_.reset();
}

void CQAttachmentItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    // Setting the same item again returns at once, so its labels stay where they are; a null
    // object never takes this path.
    if (object && object == this->object()) {
        return;
    }
    TableTextItemCell::setObject(object);
    textLabel()->setText({});
    dropLabels();
    auto item = std::dynamic_pointer_cast<CQAttachmentItem>(object);
    if (!item) {
        // A row that is not an attachment keeps its image view but shows no picture.
        if (aImage_) {
            aImage_->setImage(std::nullopt);
        }
        return;
    }
    aImage()->setImage(item->aImage());
    // Named as the forum will show it.
    textLabel()->setText(item->shownName());
    aActivity_ = item->aActivity();
    aDoneLabel_ = item->aDoneLabel();
    setNeedsLayout();
}

void CQAttachmentItemCell::prepareForReuse()
{
    TableTextItemCell::prepareForReuse();
    dropLabels();
}

void CQAttachmentItemCell::layoutSubviews()
{
    TableTextItemCell::layoutSubviews();
    aImage()->setFrame({ 5, 5, 110, 110 });
    textLabel()->setFrame({ 120, 75, 170, 30 });
    auto content = contentView();
    // While the progress label is visible it takes the slot; once the item hides it, the done
    // label is placed at its own, narrower frame instead.
    if (aActivity_ && !aActivity_->isHidden()) {
        aActivity_->setFrame({ 120, 20, 170, 50 });
        if (aActivity_->superview() != content) {
            content->addSubview(aActivity_);
        }
    } else if (aDoneLabel_) {
        aDoneLabel_->setFrame({ 138, 10, 130, 30 });
        if (aDoneLabel_->superview() != content) {
            content->addSubview(aDoneLabel_);
        }
    }
}

}
