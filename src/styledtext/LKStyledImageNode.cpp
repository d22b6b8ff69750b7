/*
 * Sets the default picture box by device. A tap broadcasts the picture's address under a
 * notification name carrying the node's seed.
 */
#include "styledtext/LKStyledImageNode.h"

#include "kit/base/Device.h"
#include "kit/base/NotificationCenter.h"

namespace cq {

LKStyledImageNode::LKStyledImageNode(std::string url)
    : kit::StyledImageNode(std::move(url))
{
    const double side = kit::Device::current().isTablet() ? 180 : 90;
    setWidth(side);
    setHeight(side);
}

void LKStyledImageNode::performDefaultAction() const
{
    // A node without an address posts nothing.
    if (URL().empty()) return;
    // With seed 7 this posts "imageThumbnailClicked-7", carrying the original URL when one is
    // mapped, else the node's own.
    kit::NotificationCenter::defaultCenter().post("imageThumbnailClicked-" + std::to_string(seed_),
        kit::Value(originalURL_.empty() ? URL() : originalURL_));
}

std::string LKStyledImageNode::describeImage() const
{
    std::string s = kit::StyledImageNode::describeImage();
    // Adds the mapped original and a nonzero seed to the base description.
    if (!originalURL_.empty()) s += " of " + originalURL_;
    if (seed_ != 0) s += " seed " + std::to_string(seed_);
    return s;
}

}
