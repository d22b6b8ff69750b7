/*
 * Supplies the message list's rows, with fixed texts for an empty folder. A delete swipe does not
 * remove the row; it becomes a "deletePM" notification. Only ThreadSummaryTableItem rows can be
 * edited, so the pager button row cannot. The list number given at construction travels with every
 * notification.
 */
#include "messaging/PMTableDataSource.h"

#include "kit/base/Localization.h"
#include "kit/base/NotificationCenter.h"
#include "rows/ThreadSummaryTableItem.h"

namespace cq {

PMTableDataSource::PMTableDataSource(std::uint64_t list, std::vector<Section> items, std::vector<std::string> sections)
    : ForumTableViewDataSource(std::move(items), std::move(sections))
    , list_(list)
{
}

std::string PMTableDataSource::titleForEmpty() const
{
    return kit::localized("No Private Messages");
}

std::string PMTableDataSource::subtitleForEmpty() const
{
    return kit::localized("There are no private messages in this folder.");
}

bool PMTableDataSource::canEditRowAtIndexPath(const kit::TableView& table, const kit::IndexPath& indexPath) const
{
    return std::dynamic_pointer_cast<ThreadSummaryTableItem>(objectAtIndexPath(table, indexPath)) != nullptr;
}

// The row stays until the list comes back from the plug-in without it.
void PMTableDataSource::commitEditingStyle(kit::TableView& table, kit::TableViewCellEditingStyle style,
    const kit::IndexPath& indexPath)
{
    auto message = std::dynamic_pointer_cast<ThreadSummaryTableItem>(objectAtIndexPath(table, indexPath));
    // A style other than Delete, or a row that is not a message, posts nothing.
    if (style != kit::TableViewCellEditingStyle::Delete || !message)
        return;
    kit::Value path = kit::Value::object();
    path.set("section", indexPath.section);
    path.set("row", indexPath.row);
    kit::Value object = kit::Value::object();
    // The id is sent as text; a row without a whole id sends "-1", which the receiver rejects
    // because it is negative.
    object.set("pmid", std::to_string(message->threadID()));
    object.set("indexPath", std::move(path));
    kit::Value info = kit::Value::object();
    // The list number is stored as long long. PMTableViewController compares it with its current
    // list_.
    info.set("list", static_cast<long long>(list_));
    kit::NotificationCenter::defaultCenter().post("deletePM", std::move(object), std::move(info));
}

}
