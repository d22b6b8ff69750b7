/*
 * Handles taps, header heights and swipe indentation for the message list, on top of the
 * pull-to-refresh delegate.
 */
#include "messaging/PMTableDelegate.h"

#include "kit/ui/Navigator.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewController.h"
#include "rows/ThreadSummaryTableItem.h"

namespace cq {

void PMTableDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    auto message = std::dynamic_pointer_cast<ThreadSummaryTableItem>(table.objectAtIndexPath(indexPath));
    if (!message) {
        // Rows that are not messages, such as the pager, fall back to the base delegate.
        PullToRefreshDelegate::didSelectRowAtIndexPath(table, indexPath);
        return;
    }
    auto screen = controller();
    if (!screen)
        return;
    // Unread becomes read; a replied mark stays.
    if (message->threadNew() == 1) {
        // Only the tapped row is redrawn, without animation.
        message->setThreadNew(0);
        table.reloadRowsAtIndexPaths({ indexPath }, kit::TableViewRowAnimation::None);
    }
    // A message without a URL, which happens when its id was not a whole number, opens nothing.
    // The screen may also refuse the URL.
    if (!message->URL().empty() && screen->shouldOpenURL(message->URL()))
        kit::Navigator::global()->open(message->URL(), {}, true);
}

std::optional<double> PMTableDelegate::heightForHeaderInSection(const kit::TableView&, int)
{
    // Zero height hides the empty-titled section header.
    return 0.0;
}

bool PMTableDelegate::shouldIndentWhileEditingRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    return std::dynamic_pointer_cast<ThreadSummaryTableItem>(table.objectAtIndexPath(indexPath)) != nullptr;
}

}
