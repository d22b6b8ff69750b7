/*
 * Sizes the banner at the origin and counts its ad requests, which describeDetails reports beside
 * the unit id.
 */
#include "kit/ui/AdMobBannerView.h"

namespace kit {

AdMobBannerView::AdMobBannerView(Size size)
    : View(Rect::make({ 0, 0 }, size))
{
}

void AdMobBannerView::loadRequest()
{
    ++requests_;
}

std::string AdMobBannerView::describeDetails() const
{
    return "unit=" + adUnitID_ + " requests=" + std::to_string(requests_);
}

}
