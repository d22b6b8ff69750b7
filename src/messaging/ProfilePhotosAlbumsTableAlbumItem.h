/*
 * Holds one album's data for the album list. The title is stored as the inherited text item's
 * text, so title() and the toolkit's row text are the same string. The album id is a number, and
 * the description, cover address, photo count and update date are plain strings beside it.
 */
#pragma once

#include "kit/ui/TableTextItem.h"

#include <memory>
#include <string>

namespace cq {

// One photo album of a user: a row of the album list.
class ProfilePhotosAlbumsTableAlbumItem : public kit::TableTextItem {
public:
    ProfilePhotosAlbumsTableAlbumItem() = default;
    // From an album record: "albumid" as a number, the other keys as they come.
    static std::shared_ptr<ProfilePhotosAlbumsTableAlbumItem> itemWithRecord(const kit::Value& record);

    int albumID() const { return albumID_; }
    void setAlbumID(int id) { albumID_ = id; }
    // Reads and writes the inherited text, so setting the title also changes the text the base
    // cell would show.
    const std::string& title() const { return text(); }
    void setTitle(std::string title) { setText(std::move(title)); }
    const std::string& description() const { return description_; }
    void setDescription(std::string text) { description_ = std::move(text); }
    const std::string& coverURL() const { return coverURL_; }
    void setCoverURL(std::string url) { coverURL_ = std::move(url); }
    // Kept as text; the cell shows it in brackets, or nothing when it is empty.
    const std::string& photoCount() const { return photoCount_; }
    void setPhotoCount(std::string count) { photoCount_ = std::move(count); }
    const std::string& updateDate() const { return updateDate_; }
    void setUpdateDate(std::string date) { updateDate_ = std::move(date); }

    std::string typeName() const override { return "ProfilePhotosAlbumsTableAlbumItem"; }

private:
    // Stays 0 until set; itemWithRecord always sets it from the record.
    int albumID_ = 0;
    std::string description_;
    std::string coverURL_;
    std::string photoCount_;
    std::string updateDate_;
};

}
