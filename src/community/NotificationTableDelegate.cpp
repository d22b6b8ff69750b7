/*
 * Passes a finished touch on the table to the base delegate first, then, when the owning
 * controller can resign text fields, has it end the editing of them.
 */
#include "community/NotificationTableDelegate.h"

#include "core/ResignsTextFields.h"
#include "kit/ui/TableViewController.h"

namespace cq {

void NotificationTableDelegate::touchesEnded(kit::TableView& table, const std::vector<kit::Touch>& touches, const kit::TouchEvent& event)
{
    kit::TableViewControllerDelegate::touchesEnded(table, touches, event);
    if (auto form = std::dynamic_pointer_cast<ResignsTextFields>(controller()))
        form->resignTextFields();
}

}
