/*
 * Turns row taps on the advanced screen into calls on its controller, which is held weakly. An
 * attachment row opens that attachment's menu, an image row whose user info is a number runs the
 * action with that number, and any other row goes to the base delegate.
 */
#include "composer/CQMessageAdvancedDelegate.h"

#include "composer/CQAttachmentItem.h"
#include "composer/CQMessageAdvancedController.h"

#include "kit/ui/TableImageItem.h"
#include "kit/ui/TableView.h"

namespace cq {

CQMessageAdvancedDelegate::CQMessageAdvancedDelegate(std::weak_ptr<CQMessageAdvancedController> controller)
    : TableViewControllerDelegate(controller)
    , advanced_(std::move(controller))
{
}

void CQMessageAdvancedDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    // If the screen is already gone, the tap does nothing and the row is not even deselected.
    auto screen = advanced_.lock();
    if (!screen) {
        return;
    }
    auto object = table.objectAtIndexPath(indexPath);
    if (auto attachment = std::dynamic_pointer_cast<CQAttachmentItem>(object)) {
        screen->doAttachmentTapped(attachment, indexPath);
        table.deselectRowAtIndexPath(indexPath, true);
        return;
    }
    if (auto row = std::dynamic_pointer_cast<kit::TableImageItem>(object); row && row->userInfo().isNumber()) {
        // The row's rectangle goes along so the action can place a popover or sheet at it. Image
        // rows whose user info is not a number fall through to the base delegate.
        const kit::Rect rect = table.rectForRowAtIndexPath(indexPath);
        table.deselectRowAtIndexPath(indexPath, true);
        screen->rowTapped(row->userInfo().intValue(), rect);
        return;
    }
    TableViewControllerDelegate::didSelectRowAtIndexPath(table, indexPath);
}

}
