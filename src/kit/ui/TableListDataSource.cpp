/*
 * Serves a flat list of items as section 0 and applies deletes and moves to that list. Every index
 * is checked through objectAtIndexPath, which answers null outside the list.
 */
#include "kit/ui/TableListDataSource.h"

#include "kit/ui/TableView.h"

namespace kit {

int TableListDataSource::numberOfSections(const TableView&) const
{
    return 1;
}

int TableListDataSource::numberOfRowsInSection(const TableView&, int section) const
{
    return section == 0 ? static_cast<int>(items_.size()) : 0;
}

std::shared_ptr<Object> TableListDataSource::objectAtIndexPath(const TableView&, const IndexPath& indexPath) const
{
    if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= static_cast<int>(items_.size())) {
        return nullptr;
    }
    return items_[static_cast<std::size_t>(indexPath.row)];
}

void TableListDataSource::commitEditingStyle(TableView& table, TableViewCellEditingStyle style, const IndexPath& indexPath)
{
    if (style != TableViewCellEditingStyle::Delete || !objectAtIndexPath(table, indexPath)) {
        return;
    }
    // The item is removed before the table is told, so the table's recount already sees one row
    // fewer.
    items_.erase(items_.begin() + indexPath.row);
    table.deleteRowsAtIndexPaths({ indexPath }, TableViewRowAnimation::Automatic);
}

void TableListDataSource::moveRowAtIndexPath(TableView& table, const IndexPath& from, const IndexPath& to)
{
    if (!objectAtIndexPath(table, from) || to.section != 0 || to.row < 0 || to.row >= static_cast<int>(items_.size())) {
        return;
    }
    auto item = items_[static_cast<std::size_t>(from.row)];
    items_.erase(items_.begin() + from.row);
    // Erase, then insert: moving row 0 to 2 in [A, B, C] gives [B, C, A].
    items_.insert(items_.begin() + to.row, std::move(item));
}

}
