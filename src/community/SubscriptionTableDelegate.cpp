/*
 * Adjusts taps and editing on the subscriptions table on top of PullToRefreshDelegate. A tapped
 * thread row with a nonzero new-post count is handed to the screen before the base tap handling
 * runs. Edit styles follow the data source's canEditRowAtIndexPath.
 */
#include "community/SubscriptionTableDelegate.h"

#include "community/SubscriptionViewController.h"
#include "core/ButtonTableItem.h"
#include "kit/ui/TableView.h"
#include "rows/ThreadSummaryTableItem.h"

namespace cq {

void SubscriptionTableDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    auto thread = std::dynamic_pointer_cast<ThreadSummaryTableItem>(table.objectAtIndexPath(indexPath));
    // A row with threadNew() of 0, or a screen of another type, records nothing; the base handling
    // runs either way.
    if (thread && thread->threadNew() != 0)
        if (auto screen = std::dynamic_pointer_cast<SubscriptionViewController>(controller()))
            screen->setTappedItem(thread);
    PullToRefreshDelegate::didSelectRowAtIndexPath(table, indexPath);
}

kit::TableViewCellEditingStyle SubscriptionTableDelegate::editingStyleForRowAtIndexPath(kit::TableView& table,
    const kit::IndexPath& indexPath)
{
    auto source = table.dataSource();
    // With no data source, or a row it refuses, the row shows no delete control.
    if (!source || !source->canEditRowAtIndexPath(table, indexPath))
        return kit::TableViewCellEditingStyle::None;
    return kit::TableViewCellEditingStyle::Delete;
}

bool SubscriptionTableDelegate::shouldIndentWhileEditingRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    // Pager button rows do not indent in edit mode; every other row does.
    return !std::dynamic_pointer_cast<ButtonTableItem>(table.objectAtIndexPath(indexPath));
}

}
