/*
 * Builds LauncherItem tiles, shared from the start, and resolves a tile's weak link back to the
 * LauncherView that placed it.
 */
#include "kit/ui/LauncherItem.h"

#include "kit/ui/LauncherView.h"

namespace kit {

LauncherItem::LauncherItem(std::string title, std::string image, std::string url, bool canDelete)
    : title_(std::move(title))
    , image_(std::move(image))
    , url_(std::move(url))
    , canDelete_(canDelete)
{
}

std::shared_ptr<LauncherItem> LauncherItem::make(std::string title, std::string image, std::string url, bool canDelete)
{
    return std::make_shared<LauncherItem>(std::move(title), std::move(image), std::move(url), canDelete);
}

std::shared_ptr<LauncherView> LauncherItem::launcher() const
{
    // Empty once the grid has released the tile, or once the grid itself has been destroyed.
    return launcher_.lock();
}

}
