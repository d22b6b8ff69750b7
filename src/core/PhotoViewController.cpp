#include "core/PhotoViewController.h"

#include "core/DataManager.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/URL.h"
#include "kit/ui/ImageLoader.h"
#include "kit/ui/MarkupStripper.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/Toolbar.h"

namespace cq {

namespace {

    constexpr const char* kResizerPath = "/colloquo/image.php";

    // Text of a query value; anything else counts as absent, as the plug-in
    // may send numbers or nulls where addresses belong.
    std::string plainText(const kit::Value& value)
    {
        return value.isString() ? kit::MarkupStripper::strip(value.string()) : std::string();
    }

}

std::shared_ptr<PhotoViewController> PhotoViewController::initWithQuery(const kit::Value& query)
{
    auto screen = std::make_shared<PhotoViewController>();
    std::optional<int> center;
    auto photos = photosFromEntries(query["photos"], query["default"], &center);
    const std::string title = query["title"].isString() ? query["title"].string() : std::string();
    screen->setPhotoSource(MockPhotoSource::initWithType(MockPhotoSource::TypeNormal, title, std::move(photos)));
    if (center) screen->setCenterPhotoIndex(*center);
    return screen;
}

PhotoViewController::PhotoViewController()
    : actionButton_(kit::BarButtonItem::withSystemItem(kit::BarButtonItem::SystemItem::Action))
{
    auto items = toolbar()->items();
    items.insert(items.begin(), actionButton_);
    toolbar()->setItems(std::move(items));
}

void PhotoViewController::loadView()
{
    kit::PhotoViewController::loadView();
    // The button may outlive the screen in a bar; it targets the screen weakly.
    actionButton_->setTarget(std::static_pointer_cast<PhotoViewController>(selfController()), &PhotoViewController::actionPressed);
}

std::vector<std::shared_ptr<MockPhoto>> PhotoViewController::photosFromEntries(const kit::Value& entries,
    const kit::Value& defaultImage, std::optional<int>* centerIndex)
{
    std::vector<std::shared_ptr<MockPhoto>> photos;
    if (!entries.isArray()) return photos;
    const auto prefix = resizerPrefix();
    for (const auto& entry : entries.items()) {
        if (!entry.isObject()) continue;
        const std::string large = resizedURL(plainText(entry["image"]), prefix);
        const std::string thumb = resizedURL(plainText(entry["imageThumbnail"]), prefix);
        // The opener names the photo by the address it sent, before any change.
        if (centerIndex && !*centerIndex && defaultImage.isString() && entry["image"].isString()
            && entry["image"].string() == defaultImage.string()) {
            *centerIndex = static_cast<int>(photos.size());
        }
        photos.push_back(std::make_shared<MockPhoto>(large, thumb, kit::Size {}, plainText(entry["caption"])));
    }
    return photos;
}

std::optional<std::string> PhotoViewController::resizerPrefix()
{
    auto& hub = DataManager::sharedDataManager();
    const int width = hub.option("CQ_RESIZE_PHOTOS_WIDTH").intValue();
    const int height = hub.option("CQ_RESIZE_PHOTOS_HEIGHT").intValue();
    if (width == 0 || height == 0 || !hub.pUseRemoteThumbnailer()) return std::nullopt;
    // Without a forum there is no resizer to ask.
    const auto base = hub.forumRequestURL();
    if (!base || base->empty()) return std::nullopt;
    return kit::format("%@/colloquo/image.php?w=%d&h=%d&url=", { kit::arg(*base), kit::arg(width), kit::arg(height) });
}

std::string PhotoViewController::resizedURL(const std::string& url, const std::optional<std::string>& prefix)
{
    if (!prefix || url.empty() || url.find(kResizerPath) != std::string::npos) return url;
    // The address is one query value: escaped, it can neither end the value
    // nor add parameters of its own to the resizer's query.
    return *prefix + kit::escapeQueryComponent(url);
}

std::string PhotoViewController::nameForSaving(const kit::Photo& photo)
{
    // The name the browser shows for it. A caption is the poster's name,
    // never the picture's.
    return kit::PhotoAlbum::pictureName(photo.urlForVersion(kit::PhotoVersion::Large));
}

void PhotoViewController::actionPressed()
{
    auto sheet = kit::ActionSheet::make("", std::static_pointer_cast<PhotoViewController>(selfController()),
        kit::localized("Cancel"), std::nullopt, { kit::localized("Save to Photo Library") });
    sheet->showInView(view());
}

void PhotoViewController::actionSheetDidDismissWithButtonIndex(kit::ActionSheet&, int buttonIndex)
{
    if (buttonIndex == kSaveButtonIndex) saveCenterPhoto();
}

void PhotoViewController::saveCenterPhoto()
{
    auto photo = centerPhoto();
    const std::string url = photo ? photo->urlForVersion(kit::PhotoVersion::Large) : std::string();
    if (url.empty()) return;
    // Through the image loader rather than a blocking fetch: the browser
    // stays usable, a picture it already shows comes from the cache, and
    // the loader's time-out ends a server that never answers. The save does
    // not depend on the screen, so leaving the browser does not lose it.
    kit::ImageLoader::shared()->load(url, [name = nameForSaving(*photo)](kit::ImageRequest& request) {
        if (request.state() != kit::ImageRequest::State::Finished || !request.image()) {
            kit::Log::info("The photo " + request.url() + " could not be fetched for saving.");
            return;
        }
        kit::PhotoAlbum::saveImage(*request.image(), name);
    });
}

bool PhotoViewController::shouldAutorotateToInterfaceOrientation(kit::Orientation)
{
    // Pictures are looked at in any orientation, whatever the lock says.
    return true;
}

}
