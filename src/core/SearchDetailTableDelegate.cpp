#include "core/SearchDetailTableDelegate.h"

#include "core/SearchDetailTableItem.h"
#include "kit/ui/TableView.h"

namespace cq {

namespace {

void mark(kit::TableView& table, const kit::IndexPath& indexPath, bool on)
{
    if (auto item = std::dynamic_pointer_cast<SearchDetailTableItem>(table.objectAtIndexPath(indexPath))) item->setSelected(on);
    if (auto cell = table.cellForRowAtIndexPath(indexPath))
        cell->setAccessoryType(on ? kit::TableViewCellAccessory::Checkmark : kit::TableViewCellAccessory::None);
}

}

void SearchDetailTableDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    if (oldIndexPath_ != indexPath) {
        // Every other row loses its mark, not only the one in oldIndexPath:
        // a choice listed twice is checked twice on opening, and the one left
        // behind would otherwise win over the user's choice on leaving.
        for (int row = 0; row < table.numberOfRowsInSection(indexPath.section); ++row) {
            const kit::IndexPath other { indexPath.section, row };
            if (other != indexPath) mark(table, other, false);
        }
        if (oldIndexPath_ && oldIndexPath_->section != indexPath.section) mark(table, *oldIndexPath_, false);
        mark(table, indexPath, true);
        oldIndexPath_ = indexPath;
    }
    table.deselectRowAtIndexPath(indexPath, true);
}

}
