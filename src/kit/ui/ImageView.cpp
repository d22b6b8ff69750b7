/*
 * Keeps at most one loader request for its URL: a new URL cancels it, reload() starts one only
 * when nothing is shown or pending, and its completion shows the result.
 */
#include "kit/ui/ImageView.h"

#include "kit/ui/ImageCache.h"
#include "kit/ui/ImageLoader.h"

#include <utility>

namespace kit {

ImageView::ImageView(Rect frame)
    : View(frame)
{
}

ImageView::~ImageView()
{
    if (request_) request_->cancel();
}

void ImageView::setURLPath(std::string url)
{
    if (url == urlPath_) return;
    // Cleared before cancelling, so nothing keeps a cancelled request.
    if (request_) std::exchange(request_, nullptr)->cancel();
    urlPath_ = std::move(url);
    image_ = ImageCache::shared().imageForURL(urlPath_, false);
    setNeedsDisplay();
}

void ImageView::reload()
{
    auto self = std::static_pointer_cast<ImageView>(weak_from_this().lock());
    // Without a shared owner there is no weak self, so nothing loads.
    if (!self || urlPath_.empty() || image_ || request_) return;
    std::weak_ptr<ImageView> weak = self;
    request_ = ImageLoader::shared()->load(urlPath_, [weak](ImageRequest& request) {
        auto view = weak.lock();
        // An answer from a request the view no longer holds is dropped.
        if (!view || view->request_.get() != &request) return;
        view->request_.reset();
        view->setImage(request.image());
    });
}

void ImageView::setImage(std::optional<Image> image)
{
    image_ = std::move(image);
    // A picture that arrives later is shown without waiting for a key.
    setNeedsDisplay();
}

std::string ImageView::describeDetails() const
{
    std::string s;
    if (!urlPath_.empty()) s = "url=" + urlPath_;
    if (isLoaded()) s += s.empty() ? "loaded" : " loaded";
    return s;
}

}
