/*
 * Hosts a control view that belongs to the row item. setObject adds it to the content view, and it
 * is removed on reuse or when a different control arrives. The row height, the caption's
 * visibility and the control's frame all derive from that control, found either inside a
 * TableControlItem or as the object itself.
 */
#include "kit/ui/TableControlCell.h"

#include "kit/ui/StyleSheet.h"
#include "kit/ui/TableControlItem.h"

#include <algorithm>

namespace kit {

namespace {

// A TableControlItem gives its control, any other View object is itself the control, and anything
// else yields null.
std::shared_ptr<View> controlOf(const std::shared_ptr<Object>& object)
{
    if (auto item = std::dynamic_pointer_cast<TableControlItem>(object)) {
        return item->control();
    }
    return std::dynamic_pointer_cast<View>(object);
}

}

double TableControlCell::rowHeightForObject(const TableView&, const Object& object)
{
    const View* control = nullptr;
    if (auto* item = dynamic_cast<const TableControlItem*>(&object)) {
        control = item->control().get();
    } else {
        control = dynamic_cast<const View*>(&object);
    }
    // A missing control, or a zero-height one, still gets at least the default row height.
    double height = control ? control->frame().height + 2 * kVPadding : 0;
    return std::max(height, kDefaultRowHeight);
}

void TableControlCell::releaseControl()
{
    // Only give back a control that is still ours: the item may already have
    // moved it to another cell.
    if (control_ && control_->superview() == contentView()) {
        control_->removeFromSuperview();
    }
    control_.reset();
}

void TableControlCell::setObject(const std::shared_ptr<Object>& object)
{
    TableViewCell::setObject(object);
    auto control = controlOf(object);
    // Setting the same control again leaves it in place rather than removing and re-adding it.
    if (control != control_) {
        releaseControl();
        control_ = control;
        if (control_) {
            contentView()->addSubview(control_);
        }
    }
    auto item = std::dynamic_pointer_cast<TableControlItem>(object);
    auto caption = textLabel();
    caption->setText(item ? item->caption() : std::string());
    caption->setFont(StyleSheet::global()->tableSmallFont());
    caption->setTextColor(StyleSheet::global()->textColor());
    setAccessoryType(TableViewCellAccessory::None);
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setNeedsLayout();
    layoutIfNeeded();
}

void TableControlCell::prepareForReuse()
{
    releaseControl();
    TableViewCell::prepareForReuse();
}

void TableControlCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    Rect inner = contentView()->bounds().inset({ 0, kHPadding, 0, kHPadding });
    // A bare control has no caption, so the label collapses to an empty frame and the control
    // starts at the left inset.
    bool captioned = hasTextLabel() && !textLabel()->text().empty();
    if (hasTextLabel()) {
        textLabel()->setFrame(captioned ? Rect { inner.x, 0, kCaptionWidth, inner.height } : Rect {});
    }
    if (!control_) {
        return;
    }
    double x = captioned ? inner.x + kCaptionWidth + kHPadding : inner.x;
    // A control keeps its own height, so that the row height it asks for
    // stays the same from one layout to the next.
    double height = control_->frame().height > 0 ? std::min(control_->frame().height, inner.height)
                                                 : std::max(inner.height - 2 * kVPadding, 0.0);
    // The control is centred vertically: a 31-high control in a 44-high row sits at y 6.5.
    control_->setFrame({ x, (inner.height - height) / 2, inner.maxX() - x, height });
}

}
