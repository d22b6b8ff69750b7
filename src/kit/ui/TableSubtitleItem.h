/*
 * Holds the data for a row that shows a main text, a smaller subtitle under it and an optional
 * image. The text and link come from the plain text item it extends. The cell that draws it reads
 * subtitle, imageURL and defaultImage, and uses the default image name when the image address is
 * empty.
 */
#pragma once

#include "kit/ui/TableTextItem.h"

namespace kit {

// A text with a smaller line under it and an optional picture.
class TableSubtitleItem : public TableTextItem {
public:
    TableSubtitleItem() = default;
    // The third argument becomes the inherited link URL; the image address is set only through
    // setImageURL.
    TableSubtitleItem(std::string text, std::string subtitle, std::string url = {})
        : TableTextItem(std::move(text), std::move(url))
        , subtitle_(std::move(subtitle))
    {
    }
    static std::shared_ptr<TableSubtitleItem> make(std::string text, std::string subtitle, std::string url = {})
    {
        return std::make_shared<TableSubtitleItem>(std::move(text), std::move(subtitle), std::move(url));
    }

    const std::string& subtitle() const { return subtitle_; }
    void setSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }
    // A web address or "bundle://" name.
    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string url) { imageURL_ = std::move(url); }
    const std::string& defaultImage() const { return defaultImage_; }
    void setDefaultImage(std::string name) { defaultImage_ = std::move(name); }

    std::string typeName() const override { return "TableSubtitleItem"; }

private:
    std::string subtitle_;
    std::string imageURL_;
    std::string defaultImage_;
};

}
