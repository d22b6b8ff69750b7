/*
 * Shows an ImageItem's packaged picture at the screen's width and at the picture's own height. The
 * picture is looked up by its bare name first, then by a file name for this device and
 * orientation. rowHeightForObject and setObject both go through pictureFor, so a missing picture
 * gives a row of height zero and an empty image view.
 */
#include "rows/ImageItemCell.h"

#include "kit/base/Device.h"
#include "kit/ui/ImageCache.h"
#include "kit/ui/StyleSheet.h"
#include "rows/ImageItem.h"

namespace cq {

namespace {

std::optional<kit::Image> packaged(const std::string& name)
{
    // The cache refuses names that climb out of the package.
    return kit::ImageCache::shared().imageForURL("bundle://" + name);
}

}

std::optional<kit::Image> ImageItemCell::pictureFor(const std::string& name)
{
    // An empty name is never looked up.
    if (name.empty())
        return std::nullopt;
    // Example: the name "banner" on a tablet in portrait tries "banner" first, then
    // "banner-ipad-portrait.png".
    if (auto picture = packaged(name))
        return picture;
    const auto& device = kit::Device::current();
    return packaged(name + "-" + (device.isTablet() ? "ipad" : "iphone") + "-"
        + (kit::isLandscape(device.orientation) ? "landscape" : "portrait") + ".png");
}

double ImageItemCell::rowHeightForObject(const kit::TableView&, const kit::Object& object)
{
    auto item = dynamic_cast<const ImageItem*>(&object);
    auto picture = item ? pictureFor(item->imageURL()) : std::nullopt;
    return picture ? picture->height() : 0;
}

ImageItemCell::ImageItemCell()
    : imageView2_(std::make_shared<kit::ImageView>())
{
    imageView2_->setContentMode(kit::ContentMode::Center);
    contentView()->addSubview(imageView2_);
}

void ImageItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    // Setting the same item again skips the lookup and the relayout.
    if (object == this->object())
        return;
    kit::TableViewCell::setObject(object);
    auto item = std::dynamic_pointer_cast<ImageItem>(object);
    imageView2_->setImage(item ? pictureFor(item->imageURL()) : std::nullopt);
    setNeedsLayout();
}

void ImageItemCell::layoutSubviews()
{
    kit::TableViewCell::layoutSubviews();
    setBackgroundColor(kit::StyleSheet::global()->tableCellBackgroundColor());
    const auto& picture = imageView2_->image();
    // The height is 0 when there is no picture, which matches rowHeightForObject.
    imageView2_->setFrame({ 0, 0, kit::Device::current().screenSize().width, picture ? double(picture->height()) : 0.0 });
}

}
