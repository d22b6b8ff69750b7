/*
 * Supplies the conversation list's rows through the forum data source it extends, with its own
 * texts for an empty list. Only conversation rows can be swiped. A committed delete is passed to
 * the screen as a conversation id.
 */
#include "messaging/ConversationTableDataSource.h"

#include "kit/base/Localization.h"
#include "kit/ui/TableView.h"
#include "messaging/ConversationViewController.h"
#include "rows/ThreadSummaryTableItem.h"

namespace cq {

// The screen is held weakly so this source never keeps it alive; once the screen is gone,
// commitEditingStyle does nothing.
ConversationTableDataSource::ConversationTableDataSource(std::weak_ptr<ConversationViewController> controller,
    std::vector<Section> items, std::vector<std::string> sections)
    : ForumTableViewDataSource(std::move(items), std::move(sections))
    , controller_(std::move(controller))
{
}

std::string ConversationTableDataSource::titleForEmpty() const
{
    return kit::localized("No Conversations");
}

std::string ConversationTableDataSource::subtitleForEmpty() const
{
    return kit::localized("You have no ongoing conversations.");
}

bool ConversationTableDataSource::canEditRowAtIndexPath(const kit::TableView& table, const kit::IndexPath& indexPath) const
{
    // Rows that are not ThreadSummaryTableItem, such as the pager button row, cannot be edited.
    return std::dynamic_pointer_cast<ThreadSummaryTableItem>(objectAtIndexPath(table, indexPath)) != nullptr;
}

void ConversationTableDataSource::commitEditingStyle(kit::TableView& table, kit::TableViewCellEditingStyle style,
    const kit::IndexPath& indexPath)
{
    auto controller = controller_.lock();
    // Only the Delete style acts, and only while the screen still exists.
    if (style != kit::TableViewCellEditingStyle::Delete || !controller)
        return;
    if (auto conversation = std::dynamic_pointer_cast<ThreadSummaryTableItem>(objectAtIndexPath(table, indexPath)))
        controller->deleteConversation(conversation->threadID());
}

}
