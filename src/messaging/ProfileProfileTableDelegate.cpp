/*
 * Handles row taps and header heights for the Profile table. A tap on a TableButtonItem, while the
 * controller is a ProfileProfileViewController, deselects the row and passes the item's URL string
 * to performAction as an action key. Any other tap goes to the base delegate.
 */
#include "messaging/ProfileProfileTableDelegate.h"

#include "kit/ui/TableButtonItem.h"
#include "kit/ui/TableView.h"
#include "messaging/ProfileProfileViewController.h"

namespace cq {

void ProfileProfileTableDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    auto screen = std::dynamic_pointer_cast<ProfileProfileViewController>(controller());
    auto row = std::dynamic_pointer_cast<kit::TableButtonItem>(table.objectAtIndexPath(indexPath));
    if (!screen || !row)
        return kit::TableViewControllerDelegate::didSelectRowAtIndexPath(table, indexPath);
    table.deselectRowAtIndexPath(indexPath, true);
    screen->performAction(row->URL());
}

std::optional<double> ProfileProfileTableDelegate::heightForHeaderInSection(const kit::TableView&, int)
{
    // Every section gets the same header height, whatever its index.
    return kHeaderHeight;
}

}
