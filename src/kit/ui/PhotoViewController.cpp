/*
 * Shows one photo of a PhotoSource at a time and pages through it. The position is `center_`;
 * every change goes through setCenterPhotoIndex, which clamps it, then refresh, which rebuilds
 * title, button states, image and caption from the source. The viewer registers itself as the
 * source's delegate when the source is set and again when the screen will appear, and after a load
 * finishes it clamps its position afresh, since the number of photos may have changed.
 */
#include "kit/ui/PhotoViewController.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Toolbar.h"

#include <algorithm>

namespace kit {

namespace {

    // Heights of the bottom toolbar and of the caption strip above it; the image gets the rest of
    // the screen.
    constexpr double kBarHeight = 44;
    constexpr double kCaptionHeight = 44;

}

PhotoViewController::PhotoViewController()
    : toolbar_(std::make_shared<Toolbar>())
    , previous_(BarButtonItem::withTitle(localized("Previous"), BarButtonItem::Style::Plain))
    , next_(BarButtonItem::withTitle(localized("Next"), BarButtonItem::Style::Plain))
    , imageView_(std::make_shared<ImageView>())
    , caption_(std::make_shared<Label>())
{
    toolbar_->setBarStyle(Toolbar::BarStyle::BlackTranslucent);
    toolbar_->setItems({ BarButtonItem::flexibleSpace(), previous_, BarButtonItem::flexibleSpace(), next_, BarButtonItem::flexibleSpace() });
    imageView_->setContentMode(ContentMode::AspectFit);
    caption_->setTextColor(Color::white());
    caption_->setTextAlignment(TextAlignment::Center);
    // Before any source is set this leaves both buttons disabled and title, image and caption
    // empty.
    refresh();
}

void PhotoViewController::watchSource()
{
    // Calling this more than once leaves one entry, since addDelegate removes an earlier one
    // first; an owner that is not live is ignored by addDelegate.
    if (source_) source_->addDelegate(std::static_pointer_cast<PhotoViewController>(selfController()));
}

void PhotoViewController::setPhotoSource(std::shared_ptr<PhotoSource> source)
{
    // Setting the same source again keeps the current position.
    if (source == source_) return;
    // The old source must stop calling a viewer that no longer shows it.
    if (source_) source_->removeDelegate(this);
    source_ = std::move(source);
    watchSource();
    center_ = 0;
    refresh();
}

std::shared_ptr<Photo> PhotoViewController::centerPhoto() const
{
    return source_ ? source_->photoAtIndex(center_) : nullptr;
}

void PhotoViewController::setCenterPhoto(const std::shared_ptr<Photo>& photo)
{
    if (!photo || !source_) return;
    // Fast path: the photo sits at its own index; otherwise search the source for it.
    if (source_->photoAtIndex(photo->index()) == photo) {
        setCenterPhotoIndex(photo->index());
        return;
    }
    for (int i = 0; i < source_->numberOfPhotos(); ++i) {
        if (source_->photoAtIndex(i) == photo) {
            setCenterPhotoIndex(i);
            return;
        }
    }
}

void PhotoViewController::setCenterPhotoIndex(int index)
{
    const int last = source_ ? source_->maxPhotoIndex() : -1;
    // With photos 0 to 4, index 7 gives 4 and -2 gives 0; with no source, or a max index below 0,
    // the result is 0.
    center_ = std::clamp(index, 0, std::max(last, 0));
    refresh();
}

bool PhotoViewController::showNext()
{
    if (!source_ || center_ >= source_->maxPhotoIndex()) return false;
    setCenterPhotoIndex(center_ + 1);
    return true;
}

bool PhotoViewController::showPrevious()
{
    if (center_ <= 0) return false;
    setCenterPhotoIndex(center_ - 1);
    return true;
}

void PhotoViewController::refresh()
{
    const int count = source_ ? source_->numberOfPhotos() : 0;
    // Centre index 1 of 5 photos titles the screen "2 of 5".
    if (count > 1) {
        setTitle(format(localized("%d of %d"), { std::int64_t(center_ + 1), std::int64_t(count) }));
    } else {
        setTitle(source_ ? source_->title() : std::string());
    }
    previous_->setEnabled(center_ > 0);
    // Same test as showNext, so the button is enabled exactly when showNext would move.
    next_->setEnabled(source_ && center_ < source_->maxPhotoIndex());
    auto photo = centerPhoto();
    // With no photo at the centre (none there or not loaded yet) the image and caption are
    // cleared.
    imageView_->setURLPath(photo ? photo->urlForVersion(PhotoVersion::Large) : std::string());
    caption_->setText(photo ? photo->caption() : std::string());
}

void PhotoViewController::loadView()
{
    const ScreenSize screen = Device::current().screenSize();
    auto root = std::make_shared<View>(Rect { 0, 0, screen.width, screen.height });
    root->setBackgroundColor(Color::black());
    // On a screen 480 high: image 0 to 392, caption 392 to 436, toolbar 436 to 480; max keeps the
    // image height from going negative on a tiny screen.
    imageView_->setFrame({ 0, 0, screen.width, std::max(screen.height - kBarHeight - kCaptionHeight, 0.0) });
    caption_->setFrame({ 0, screen.height - kBarHeight - kCaptionHeight, screen.width, kCaptionHeight });
    toolbar_->setFrame({ 0, screen.height - kBarHeight, screen.width, kBarHeight });
    root->addSubview(imageView_);
    root->addSubview(caption_);
    root->addSubview(toolbar_);
    setView(root);
    // The buttons target the viewer weakly, so one that outlives it does nothing.
    std::weak_ptr<PhotoViewController> weak = std::static_pointer_cast<PhotoViewController>(selfController());
    previous_->setTarget(weak.lock(), [weak](BarButtonItem&) {
        if (auto self = weak.lock()) self->showPrevious();
    });
    next_->setTarget(weak.lock(), [weak](BarButtonItem&) {
        if (auto self = weak.lock()) self->showNext();
    });
}

void PhotoViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    watchSource();
    // Starts a load only when the source is neither loaded nor loading, allowing every cache and
    // asking for the first batch, not more.
    if (source_ && !source_->isLoaded() && !source_->isLoading()) {
        source_->load(PhotoSource::CachePolicyDefault, false);
    }
}

void PhotoViewController::modelDidFinishLoad(PhotoSource&)
{
    // Re-clamps the position to the photos now known and refreshes, so photos loaded since the
    // last refresh appear.
    setCenterPhotoIndex(center_);
}

}
