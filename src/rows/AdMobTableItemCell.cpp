#include "rows/AdMobTableItemCell.h"

#include "kit/base/Device.h"

namespace cq {

void AdMobTableItemCell::layoutSubviews()
{
    AdBackedCell::layoutSubviews();
    if (const auto& banner = itemView()) {
        kit::Rect frame = contentView()->frame();
        if (kit::Device::current().isTablet()) {
            // Half of the 468-point banner left of the middle.
            frame.x = kit::Device::current().screenSize().width / 2 - 234;
        }
        banner->setFrame(frame);
    }
}

}
