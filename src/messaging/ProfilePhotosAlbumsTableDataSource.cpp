/*
 * Chooses the album cell for album items and leaves every other object to the list data source.
 * When the list is empty, it supplies a localized title and subtitle saying that there are no
 * albums this user may view.
 */
#include "messaging/ProfilePhotosAlbumsTableDataSource.h"

#include "kit/base/Localization.h"
#include "messaging/ProfilePhotosAlbumsTableAlbumItem.h"
#include "messaging/ProfilePhotosAlbumsTableAlbumItemCell.h"

namespace cq {

const kit::TableCellClass& ProfilePhotosAlbumsTableDataSource::cellClassForObject(const kit::TableView& table, const kit::Object& object) const
{
    // Checked by dynamic type, so subclasses of the album item also get the album cell.
    if (dynamic_cast<const ProfilePhotosAlbumsTableAlbumItem*>(&object))
        return kit::TableCellClass::of<ProfilePhotosAlbumsTableAlbumItemCell>();
    return kit::TableListDataSource::cellClassForObject(table, object);
}

std::string ProfilePhotosAlbumsTableDataSource::titleForEmpty() const
{
    return kit::localized("No Visible Albums");
}

std::string ProfilePhotosAlbumsTableDataSource::subtitleForEmpty() const
{
    return kit::localized("There are no photo albums that you have permission to view for this user.");
}

}
