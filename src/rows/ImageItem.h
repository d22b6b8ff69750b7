#pragma once

#include "kit/ui/TableItem.h"

#include <memory>
#include <string>

namespace cq {

// A packaged picture that ends the forum list, with the address a tap opens.
class ImageItem : public kit::TableItem {
public:
    ImageItem() = default;
    ImageItem(std::string imageURL, std::string linkURL)
        : imageURL_(std::move(imageURL))
        , linkURL_(std::move(linkURL))
    {
    }
    static std::shared_ptr<ImageItem> itemWithImage(std::string imageURL, std::string linkURL)
    {
        return std::make_shared<ImageItem>(std::move(imageURL), std::move(linkURL));
    }

    // The picture's name in the package.
    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string url) { imageURL_ = std::move(url); }
    const std::string& linkURL() const { return linkURL_; }
    void setLinkURL(std::string url) { linkURL_ = std::move(url); }

    std::string displayText() const override { return imageURL_; }
    std::string typeName() const override { return "ImageItem"; }

private:
    std::string imageURL_;
    std::string linkURL_;
};

}
