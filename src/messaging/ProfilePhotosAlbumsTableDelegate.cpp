/*
 * Handles taps in the album list: a tapped album row asks its album screen to open that album by
 * its id.
 */
#include "messaging/ProfilePhotosAlbumsTableDelegate.h"

#include "kit/ui/TableView.h"
#include "messaging/ProfilePhotosAlbumsTableAlbumItem.h"
#include "messaging/ProfilePhotosAlbumsViewController.h"

namespace cq {

void ProfilePhotosAlbumsTableDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    auto screen = std::dynamic_pointer_cast<ProfilePhotosAlbumsViewController>(controller());
    auto album = std::dynamic_pointer_cast<ProfilePhotosAlbumsTableAlbumItem>(table.objectAtIndexPath(indexPath));
    // When the controller is not an album screen, or the row is not an album, the toolkit's
    // default selection handling runs instead.
    if (!screen || !album)
        return kit::TableViewControllerDelegate::didSelectRowAtIndexPath(table, indexPath);
    table.deselectRowAtIndexPath(indexPath, true);
    screen->doShowAlbum(album->albumID());
}

}
