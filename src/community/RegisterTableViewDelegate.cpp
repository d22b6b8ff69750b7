/*
 * Looks up the tapped row's object and tests it by dynamic cast, first as a button item, then as a
 * text item. A text item without an action gets nothing sent. controller() is asked last, and only
 * a live one is told.
 */
#include "community/RegisterTableViewDelegate.h"

#include "kit/ui/TableButtonItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewController.h"

namespace cq {

void RegisterTableViewDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    auto object = table.objectAtIndexPath(indexPath);
    // The deselection is animated, since true is passed.
    if (std::dynamic_pointer_cast<kit::TableButtonItem>(object)) {
        table.deselectRowAtIndexPath(indexPath, true);
    } else if (auto item = std::dynamic_pointer_cast<kit::TableTextItem>(object); item && item->hasAction()) {
        item->sendAction();
    }
    if (auto screen = controller())
        screen->didSelectObject(object, indexPath);
}

}
