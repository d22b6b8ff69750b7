/*
 * Remembers per-row link counts for one table at a time, keyed by object address, with a weak
 * pointer to tell a reused address from the same object. setCount on another table, or after the
 * table reloads, clears every count first. countFor answers nothing for any other table.
 */
#include "console/frame/RowLinkCounts.h"

#include "kit/ui/TableView.h"

namespace console {

bool RowLinkCounts::holds(const kit::TableView& table) const
{
    // True only while the remembered table is still alive, is this one and has not reloaded since.
    return table_.lock().get() == &table && reloadCount_ == table.reloadCount();
}

std::optional<int> RowLinkCounts::countFor(const kit::TableView& table, const std::shared_ptr<kit::Object>& object) const
{
    if (!object || !holds(table))
        return std::nullopt;
    auto it = counts_.find(object.get());
    // A new object at the address of a gone one is counted afresh.
    if (it == counts_.end() || it->second.first.lock() != object)
        return std::nullopt;
    return it->second.second;
}

void RowLinkCounts::setCount(const kit::TableView& table, const std::shared_ptr<kit::Object>& object, int count)
{
    if (!object)
        return;
    if (!holds(table)) {
        counts_.clear();
        table_ = std::static_pointer_cast<const kit::TableView>(table.shared_from_this());
        reloadCount_ = table.reloadCount();
    }
    counts_[object.get()] = { object, count };
}

}
