/*
 * Table delegate for the conversation list. A tapped unread conversation is recorded on the screen
 * before the pull-to-refresh base handles the tap. Swipe-to-delete is offered only where the data
 * source allows it, button rows are not indented, and section headers get zero height.
 */
#include "messaging/ConversationTableDelegate.h"

#include "core/ButtonTableItem.h"
#include "kit/ui/TableView.h"
#include "messaging/ConversationViewController.h"
#include "rows/ThreadSummaryTableItem.h"

namespace cq {

void ConversationTableDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    auto conversation = std::dynamic_pointer_cast<ThreadSummaryTableItem>(table.objectAtIndexPath(indexPath));
    // Only rows with new posts are recorded; a tap on a read row leaves the tapped item as it was.
    if (conversation && conversation->threadNew() != 0)
        if (auto screen = std::dynamic_pointer_cast<ConversationViewController>(controller()))
            screen->setTappedItem(conversation);
    // The base handling runs for every tapped row, recorded or not.
    PullToRefreshDelegate::didSelectRowAtIndexPath(table, indexPath);
}

kit::TableViewCellEditingStyle ConversationTableDelegate::editingStyleForRowAtIndexPath(kit::TableView& table,
    const kit::IndexPath& indexPath)
{
    auto source = table.dataSource();
    // A missing data source, or a row the source refuses, gets no delete control.
    if (!source || !source->canEditRowAtIndexPath(table, indexPath))
        return kit::TableViewCellEditingStyle::None;
    return kit::TableViewCellEditingStyle::Delete;
}

bool ConversationTableDelegate::shouldIndentWhileEditingRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    return !std::dynamic_pointer_cast<ButtonTableItem>(table.objectAtIndexPath(indexPath));
}

std::optional<double> ConversationTableDelegate::heightForHeaderInSection(const kit::TableView&, int)
{
    // The value 0.0 is returned rather than std::nullopt, so the list's single untitled section
    // gets no header height.
    return 0.0;
}

}
