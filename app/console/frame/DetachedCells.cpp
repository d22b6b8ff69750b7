/*
 * Builds and caches cells, one per table and row object, for rows the table itself has no cell
 * for. A cached cell is reused while its object is still the same live object and the table has
 * not reloaded; otherwise it is rebuilt from the data source's cell class. Each return marks the
 * entry used, and sweep drops entries not marked since the previous sweep, then clears every mark.
 */
#include "console/frame/DetachedCells.h"

#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableView.h"

#include <algorithm>

namespace console {

bool DetachedCells::holdsView(const kit::Object& object)
{
    // Rows whose object is a View or a TableControlItem are left to the table's real cells.
    return dynamic_cast<const kit::View*>(&object) || dynamic_cast<const kit::TableControlItem*>(&object);
}

std::shared_ptr<kit::TableViewCell> DetachedCells::cellFor(kit::TableView& table, const kit::IndexPath& indexPath,
    const std::shared_ptr<kit::Object>& object)
{
    if (!object || holdsView(*object))
        return nullptr;
    const Key key { &table, object.get() };
    if (auto it = entries_.find(key); it != entries_.end()) {
        // A new object at the same address, or a reload, binds afresh.
        if (it->second.object.lock() == object && it->second.reloadCount == table.reloadCount()) {
            it->second.used = true;
            return it->second.cell;
        }
        entries_.erase(it);
    }
    auto source = table.dataSource();
    if (!source)
        return nullptr;
    auto cell = table.makeCell(source->cellClassForObject(table, *object));
    if (!cell)
        return nullptr;
    const kit::Rect row = table.rectForRowAtIndexPath(indexPath);
    // A row rect with zero width or height falls back to the table's content width or row height.
    cell->setFrame({ 0, 0, row.width > 0 ? row.width : table.contentWidth(), row.height > 0 ? row.height : table.rowHeight() });
    cell->setObject(object);
    cell->layoutIfNeeded();
    entries_.emplace(key, Entry { object, table.reloadCount(), cell, true });
    return cell;
}

void DetachedCells::sweep()
{
    // Also drops entries whose object has been freed, even if they were asked for.
    std::erase_if(entries_, [](const auto& e) { return !e.second.used || e.second.object.expired(); });
    for (auto& e : entries_)
        e.second.used = false;
}

}
