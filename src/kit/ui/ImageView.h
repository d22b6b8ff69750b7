#pragma once

#include "kit/image/Image.h"
#include "kit/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace kit {

class ImageRequest;

// Shows a picture by URL: a web address or a packaged "bundle://" image.
// Loading belongs to the image loader; the view records what it shows.
class ImageView : public View {
public:
    explicit ImageView(Rect frame = {});
    ~ImageView() override;

    // The address to show; changing it forgets a loaded image and takes the
    // image cache's picture for it, when the cache holds one in memory or
    // the address names a packaged picture.
    const std::string& urlPath() const { return urlPath_; }
    void setURLPath(std::string url);
    // Asks the shared image loader for the URL's picture, unless it is
    // shown already. The platform did this once the view was on screen;
    // here whoever shows the view calls it.
    void reload();
    bool isLoading() const { return request_ != nullptr; }
    // Shown until the URL's image has loaded (a name or "bundle://" URL).
    const std::string& defaultImage() const { return defaultImage_; }
    void setDefaultImage(std::string name) { defaultImage_ = std::move(name); }
    // The decoded picture, once loaded.
    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image);
    bool isLoaded() const { return image_.has_value(); }
    // The style-sheet style that frames the picture, when any.
    const std::string& styleName() const { return styleName_; }
    void setStyleName(std::string name) { styleName_ = std::move(name); }

    std::string typeName() const override { return "ImageView"; }

protected:
    std::string describeDetails() const override;

private:
    std::string urlPath_;
    std::string defaultImage_;
    std::optional<Image> image_;
    std::shared_ptr<ImageRequest> request_;
    std::string styleName_;
};

}
