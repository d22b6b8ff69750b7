/*
 * Gives a picture node a cache lookup keyed by its URL, and three text forms: an img tag, the URL
 * in parentheses, and the URL with its size.
 */
#include "kit/ui/StyledImageNode.h"

#include "kit/ui/Geometry.h"
#include "kit/ui/ImageCache.h"

namespace kit {

StyledImageNode::StyledImageNode(std::string url)
    : StyledElement(Kind::Image)
{
    setURL(std::move(url));
}

void StyledImageNode::setURL(std::string url)
{
    // Setting the same URL again keeps the current image and the failure flag.
    if (url == URL()) return;
    image_ = url.empty() ? std::nullopt : ImageCache::shared().imageForURL(url, false);
    loadFailed_ = false;
    StyledElement::setURL(std::move(url));
}

void StyledImageNode::appendHTML(std::string& out) const
{
    out += "<img src=\"" + URL() + "\"/>";
}

void StyledImageNode::appendOwnText(std::string& out) const
{
    out += "(" + URL() + ")";
}

std::string StyledImageNode::describeImage() const
{
    return URL() + " " + formatNumber(width_) + "x" + formatNumber(height_);
}

}
