/*
 * Routes a table's row taps and detail-button taps to the screen that owns the table, which is
 * held weakly. A tapped table item's URL is opened through the global navigator if the screen's
 * shouldOpenURL agrees. The row tap is then passed on to didSelectObject. Once the screen is gone,
 * both handlers do nothing.
 */
#include "kit/ui/TableViewControllerDelegate.h"

#include "kit/ui/Navigator.h"
#include "kit/ui/TableButtonItem.h"
#include "kit/ui/TableItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewController.h"

namespace kit {

TableViewControllerDelegate::TableViewControllerDelegate(std::weak_ptr<TableViewController> controller)
    : controller_(std::move(controller))
{
}

void TableViewControllerDelegate::didSelectRowAtIndexPath(TableView& table, const IndexPath& indexPath)
{
    auto screen = controller();
    if (!screen) {
        return;
    }
    auto object = table.objectAtIndexPath(indexPath);
    if (auto item = std::dynamic_pointer_cast<TableItem>(object)) {
        // The emptiness test comes first, so shouldOpenURL is never asked about a row without a
        // URL.
        if (!item->URL().empty() && screen->shouldOpenURL(item->URL())) {
            Navigator::global()->open(item->URL(), {}, true);
        }
        // A button row does not stay selected.
        if (std::dynamic_pointer_cast<TableButtonItem>(object)) {
            table.deselectRowAtIndexPath(indexPath, true);
        }
    }
    // Reached for every row object, even a non-item or null one, and whether or not a URL opened.
    screen->didSelectObject(object, indexPath);
}

void TableViewControllerDelegate::accessoryButtonTappedForRowWithIndexPath(TableView& table, const IndexPath& indexPath)
{
    auto screen = controller();
    if (!screen) {
        return;
    }
    auto item = std::dynamic_pointer_cast<TableItem>(table.objectAtIndexPath(indexPath));
    // Unlike a row tap, a detail-button tap stops at the navigator: didSelectObject is not called.
    if (item && !item->accessoryURL().empty() && screen->shouldOpenURL(item->accessoryURL())) {
        Navigator::global()->open(item->accessoryURL(), {}, true);
    }
}

}
