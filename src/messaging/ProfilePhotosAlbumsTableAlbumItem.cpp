/*
 * Builds one album row item from an album record through the item's setters. Only "albumid" is
 * turned into a number; the photo count and the update date stay text exactly as the record gives
 * them.
 */
#include "messaging/ProfilePhotosAlbumsTableAlbumItem.h"

namespace cq {

std::shared_ptr<ProfilePhotosAlbumsTableAlbumItem> ProfilePhotosAlbumsTableAlbumItem::itemWithRecord(const kit::Value& record)
{
    auto item = std::make_shared<ProfilePhotosAlbumsTableAlbumItem>();
    item->setAlbumID(record["albumid"].intValue());
    item->setTitle(record["title"].stringValue());
    item->setDescription(record["description"].stringValue());
    item->setCoverURL(record["cover_url"].stringValue());
    item->setPhotoCount(record["photo_count"].stringValue());
    item->setUpdateDate(record["update_date"].stringValue());
    return item;
}

}
