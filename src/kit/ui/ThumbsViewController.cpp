/*
 * Implements the thumbnail grid controller. loadView builds a full-screen root holding a scroll
 * view. rebuild() lays out one ThumbView per photo in rows of columnCount() cells, and each
 * thumbnail's tap calls selectPhotoAtIndex through a weak reference. A new source and a finished
 * source load both trigger rebuild, which does nothing until the view is loaded. A selection
 * pushes a fresh photo viewer when a navigation controller exists.
 */
#include "kit/ui/ThumbsViewController.h"

#include "kit/base/Device.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PhotoViewController.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/ThumbView.h"

#include <algorithm>
#include <cmath>

namespace kit {

ThumbsViewController::ThumbsViewController() = default;

void ThumbsViewController::watchSource()
{
    if (source_) source_->addDelegate(std::static_pointer_cast<ThumbsViewController>(selfController()));
}

void ThumbsViewController::setPhotoSource(std::shared_ptr<PhotoSource> source)
{
    if (source == source_) return;
    // Unregisters from the old source so it stops calling back into this controller.
    if (source_) source_->removeDelegate(this);
    source_ = std::move(source);
    watchSource();
    if (source_) {
        setTitle(source_->title());
    }
    rebuild();
}

int ThumbsViewController::columnCount() const
{
    const double width = Device::current().screenSize().width;
    // For example, a 320-point screen gives (320 − 4) / 79 = 4 columns; any screen yields at least
    // one.
    return std::max(1, static_cast<int>(std::floor((width - kThumbSpacing) / (kThumbSize + kThumbSpacing))));
}

const std::vector<std::shared_ptr<ThumbView>>& ThumbsViewController::thumbnailViews()
{
    // Touching the view loads it first, so the thumbnails exist before the list is returned.
    view();
    return thumbs_;
}

bool ThumbsViewController::selectPhotoAtIndex(int index)
{
    auto photo = source_ ? source_->photoAtIndex(index) : nullptr;
    if (!photo) return false;
    // Holds the controller for the whole call, because the push may change who owns it.
    auto keep = selfController();
    didSelectPhoto(photo);
    return true;
}

void ThumbsViewController::didSelectPhoto(const std::shared_ptr<Photo>& photo)
{
    auto nav = navigationController();
    // Without a navigation controller nothing happens, yet selectPhotoAtIndex still reports true.
    if (!nav) return;
    auto viewer = createPhotoViewController();
    viewer->setPhotoSource(source_);
    viewer->setCenterPhoto(photo);
    nav->pushViewController(viewer, true);
}

std::shared_ptr<PhotoViewController> ThumbsViewController::createPhotoViewController()
{
    return std::make_shared<PhotoViewController>();
}

void ThumbsViewController::modelDidFinishLoad(PhotoSource&)
{
    rebuild();
}

void ThumbsViewController::loadView()
{
    const ScreenSize screen = Device::current().screenSize();
    auto root = std::make_shared<View>(Rect { 0, 0, screen.width, screen.height });
    grid_ = std::make_shared<ScrollView>(root->bounds());
    root->addSubview(grid_);
    setView(root);
    // Registers again here, covering a source that was set before the controller had an owner.
    watchSource();
    rebuild();
}

void ThumbsViewController::rebuild()
{
    if (!grid_) return;
    // The old thumbnails are removed first, so repeated rebuilds never stack views.
    for (const auto& v : thumbs_) v->removeFromSuperview();
    thumbs_.clear();
    const int count = source_ ? source_->numberOfPhotos() : 0;
    const int columns = columnCount();
    for (int i = 0; i < count; ++i) {
        // For example, index 5 with 4 columns sits in column 1, row 1, at x = y = 4 + 79 = 83.
        auto thumb = std::make_shared<ThumbView>(Rect {
            kThumbSpacing + (i % columns) * (kThumbSize + kThumbSpacing),
            kThumbSpacing + (i / columns) * (kThumbSize + kThumbSpacing),
            kThumbSize, kThumbSize });
        thumb->setContentMode(ContentMode::AspectFill);
        thumb->setClipsToBounds(true);
        thumb->setTag(i);
        if (auto photo = source_->photoAtIndex(i)) thumb->setThumbURL(photo->urlForVersion(PhotoVersion::Thumbnail));
        std::weak_ptr<ThumbsViewController> weak = std::static_pointer_cast<ThumbsViewController>(selfController());
        // The weak capture keeps thumbnails from owning their controller; the index is fixed when
        // the grid is built.
        thumb->addTarget(weak, [weak, i](Control&) {
            if (auto grid = weak.lock()) grid->selectPhotoAtIndex(i);
        });
        grid_->addSubview(thumb);
        thumbs_.push_back(std::move(thumb));
    }
    // Rows round up: 9 photos in 4 columns need 3 rows, giving a content height of 4 + 3 × 79 =
    // 241. With no photos the height is 4.
    const int rows = (count + columns - 1) / columns;
    grid_->setContentSize({ grid_->frame().width, kThumbSpacing + rows * (kThumbSize + kThumbSpacing) });
}

}
