#pragma once

#include "kit/base/Value.h"
#include "kit/image/Image.h"
#include "kit/ui/Display.h"

#include <optional>
#include <string>

namespace kit {

class LauncherView;

// One tile of the launcher grid. Changing what it shows marks the window
// as needing display.
class LauncherItem : public Object {
public:
    LauncherItem(std::string title, std::string image, std::string url, bool canDelete);
    static std::shared_ptr<LauncherItem> make(std::string title, std::string image, std::string url, bool canDelete);

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t), Display::setNeeded(); }
    // The picture's URL ("bundle://..." or a web address).
    const std::string& image() const { return image_; }
    void setImage(std::string url) { image_ = std::move(url), Display::setNeeded(); }
    // What a tap opens.
    const std::string& url() const { return url_; }
    void setURL(std::string url) { url_ = std::move(url); }
    bool canDelete() const { return canDelete_; }
    void setCanDelete(bool on) { canDelete_ = on; }
    // Shown as a badge when above 0.
    int badgeNumber() const { return badge_; }
    void setBadgeNumber(int n) { badge_ = n, Display::setNeeded(); }
    // A style-sheet style name; empty for the grid's default.
    const std::string& style() const { return style_; }
    void setStyle(std::string s) { style_ = std::move(s); }

    // A ready picture, shown instead of loading image().
    const std::optional<Image>& rawImage() const { return rawImage_; }
    void setRawImage(std::optional<Image> image) { rawImage_ = std::move(image), Display::setNeeded(); }
    // Whatever record the owner keeps with the tile.
    const Value& rawData() const { return rawData_; }
    void setRawData(Value data) { rawData_ = std::move(data); }

    // The grid the tile is on, if any.
    std::shared_ptr<LauncherView> launcher() const;

private:
    friend class LauncherView;
    std::string title_;
    std::string image_;
    std::string url_;
    bool canDelete_;
    int badge_ = 0;
    std::string style_;
    std::optional<Image> rawImage_;
    Value rawData_;
    std::weak_ptr<LauncherView> launcher_;
};

}
