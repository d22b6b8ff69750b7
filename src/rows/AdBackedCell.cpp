/*
 * Puts a white strip behind an ad row's content, as wide as the screen and as high as this
 * device's row height. layoutSubviews makes the strip once and reinserts it at index 0 whenever it
 * is missing from the content view or has moved.
 */
#include "rows/AdBackedCell.h"

#include "kit/base/Device.h"

namespace cq {

double AdBackedCell::heightOnDevice(double phone, double tablet)
{
    return kit::Device::current().isTablet() ? tablet : phone;
}

AdBackedCell::AdBackedCell(double phoneHeight, double tabletHeight)
    : phoneHeight_(phoneHeight)
    , tabletHeight_(tabletHeight)
{
}

void AdBackedCell::layoutSubviews()
{
    kit::TableFlushViewCell::layoutSubviews();
    const kit::Rect strip { 0, 0, kit::Device::current().screenSize().width, heightOnDevice(phoneHeight_, tabletHeight_) };
    if (!backing_) {
        backing_ = std::make_shared<kit::View>(strip);
        backing_->setBackgroundColor(kit::Color::white());
    }
    backing_->setFrame(strip);
    if (backing_->superview() != contentView() || backing_->indexInSuperview() != 0) {
        contentView()->insertSubview(backing_, 0);
    }
}

}
