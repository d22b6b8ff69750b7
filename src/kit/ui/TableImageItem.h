/*
 * A text row item with a picture address and a fallback image name. The image cell shows imageURL
 * when it is non-empty and otherwise defaultImage.
 */
#pragma once

#include "kit/ui/TableTextItem.h"

namespace kit {

// A text beside a picture (a web address or a "bundle://" name).
class TableImageItem : public TableTextItem {
public:
    TableImageItem() = default;
    TableImageItem(std::string text, std::string imageURL, std::string url = {})
        : TableTextItem(std::move(text), std::move(url))
        , imageURL_(std::move(imageURL))
    {
    }
    static std::shared_ptr<TableImageItem> make(std::string text, std::string imageURL, std::string url = {})
    {
        return std::make_shared<TableImageItem>(std::move(text), std::move(imageURL), std::move(url));
    }

    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string url) { imageURL_ = std::move(url); }
    const std::string& defaultImage() const { return defaultImage_; }
    void setDefaultImage(std::string name) { defaultImage_ = std::move(name); }

    std::string typeName() const override { return "TableImageItem"; }

private:
    std::string imageURL_;
    // Read by the cell only when imageURL is empty.
    std::string defaultImage_;
};

}
