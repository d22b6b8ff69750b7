/*
 * Stores section titles and row arrays in two parallel vectors indexed by section. addSection
 * keeps both vectors the same length. Row lookups, deletes and moves go through section and
 * objectAtIndexPath, so an out-of-range index yields null or is ignored.
 */
#include "kit/ui/TableSectionedDataSource.h"

#include "kit/ui/TableView.h"

#include <algorithm>

namespace kit {

void TableSectionedDataSource::addSection(std::string title, Section items)
{
    // Keep titles and item arrays side by side even when one list was short.
    std::size_t count = std::max(items_.size(), sections_.size());
    // With 2 item arrays and 1 title, the titles grow to 2 with an empty one added, and then both
    // reach 3.
    items_.resize(count);
    sections_.resize(count);
    items_.push_back(std::move(items));
    sections_.push_back(std::move(title));
}

int TableSectionedDataSource::numberOfSections(const TableView&) const
{
    // The longer list counts, so a title without items still makes a section with no rows.
    return static_cast<int>(std::max(items_.size(), sections_.size()));
}

TableSectionedDataSource::Section* TableSectionedDataSource::section(int index)
{
    if (index < 0 || index >= static_cast<int>(items_.size())) {
        return nullptr;
    }
    return &items_[static_cast<std::size_t>(index)];
}

int TableSectionedDataSource::numberOfRowsInSection(const TableView&, int section) const
{
    if (section < 0 || section >= static_cast<int>(items_.size())) {
        return 0;
    }
    return static_cast<int>(items_[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<Object> TableSectionedDataSource::objectAtIndexPath(const TableView& table, const IndexPath& indexPath) const
{
    // Out-of-range sections report 0 rows, so this single row check rejects them too.
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(table, indexPath.section)) {
        return nullptr;
    }
    return items_[static_cast<std::size_t>(indexPath.section)][static_cast<std::size_t>(indexPath.row)];
}

std::string TableSectionedDataSource::titleForHeaderInSection(const TableView&, int section) const
{
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return {};
    }
    return sections_[static_cast<std::size_t>(section)];
}

void TableSectionedDataSource::commitEditingStyle(TableView& table, TableViewCellEditingStyle style, const IndexPath& indexPath)
{
    if (style != TableViewCellEditingStyle::Delete || !objectAtIndexPath(table, indexPath)) {
        return;
    }
    // The object was found, so the section exists.
    Section& rows = *section(indexPath.section);
    rows.erase(rows.begin() + indexPath.row);
    table.deleteRowsAtIndexPaths({ indexPath }, TableViewRowAnimation::Automatic);
}

void TableSectionedDataSource::moveRowAtIndexPath(TableView& table, const IndexPath& from, const IndexPath& to)
{
    Section* source = section(from.section);
    Section* target = section(to.section);
    if (!source || !target || !objectAtIndexPath(table, from)) {
        return;
    }
    // The target row counts after the removal, as the platform's did.
    int limit = static_cast<int>(target->size()) - (source == target ? 1 : 0);
    // Within one section of 3 rows the target may be 0 to 2. Moving into another section of 3 rows
    // allows 0 to 3, where 3 appends.
    if (to.row < 0 || to.row > limit) {
        return;
    }
    auto item = (*source)[static_cast<std::size_t>(from.row)];
    source->erase(source->begin() + from.row);
    target->insert(target->begin() + to.row, std::move(item));
}

}
