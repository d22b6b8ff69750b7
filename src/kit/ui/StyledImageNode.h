#pragma once

#include "kit/image/Image.h"
#include "kit/ui/StyledElement.h"

#include <optional>
#include <string>

namespace kit {

// A picture inside a styled text, drawn into a box of `width` by `height`
// points (a side of 0 takes the picture's own size). Its children, if it
// has any, are never shown.
class StyledImageNode : public StyledElement {
public:
    explicit StyledImageNode(std::string url = {});

    // Setting a different URL takes the image cache's picture for it (from
    // memory or the packaged pictures), or none.
    void setURL(std::string url) override;
    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image) { image_ = std::move(image); }
    // Drawn while there is no image.
    const std::optional<Image>& defaultImage() const { return defaultImage_; }
    void setDefaultImage(std::optional<Image> image) { defaultImage_ = std::move(image); }
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    double height() const { return height_; }
    void setHeight(double height) { height_ = height; }
    // What the picture shows, from the markup's "alt"; may be empty.
    const std::string& alt() const { return alt_; }
    void setAlt(std::string alt) { alt_ = std::move(alt); }
    // Loading failed for good: the layout asks for the picture no more.
    bool loadFailed() const { return loadFailed_; }
    void setLoadFailed(bool failed) { loadFailed_ = failed; }
    // A picture that the layout should ask for: a URL and no image yet.
    bool needsImage() const { return !URL().empty() && !image_ && !loadFailed_; }

    // What a tap on the picture does; nothing here.
    virtual void performDefaultAction() const { }

    void appendHTML(std::string& out) const override;
    // "u.png 90x90", what a tree's description shows of the image.
    virtual std::string describeImage() const;

protected:
    void appendOwnText(std::string& out) const override;

private:
    std::optional<Image> image_;
    std::optional<Image> defaultImage_;
    double width_ = 0;
    double height_ = 0;
    std::string alt_;
    bool loadFailed_ = false;
};

}
