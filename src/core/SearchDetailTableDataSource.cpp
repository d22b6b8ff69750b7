/*
 * Gives the option picker's list a SearchDetailTableItemCell for each SearchDetailTableItem and a
 * blue selection style on each cell it hands out, leaving everything else to TableListDataSource.
 */
#include "core/SearchDetailTableDataSource.h"

#include "core/SearchDetailTableItem.h"
#include "core/SearchDetailTableItemCell.h"
#include "kit/ui/TableViewCell.h"

namespace cq {

const kit::TableCellClass& SearchDetailTableDataSource::cellClassForObject(const kit::TableView& table, const kit::Object& object) const
{
    // Objects of any other type get whatever cell class the base class chooses.
    if (dynamic_cast<const SearchDetailTableItem*>(&object)) return kit::TableCellClass::of<SearchDetailTableItemCell>();
    return kit::TableListDataSource::cellClassForObject(table, object);
}

std::shared_ptr<kit::TableViewCell> SearchDetailTableDataSource::cellForRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    auto cell = kit::TableListDataSource::cellForRowAtIndexPath(table, indexPath);
    // A null cell from the base class is passed back untouched.
    if (cell) cell->setSelectionStyle(kit::TableViewCellSelectionStyle::Blue);
    return cell;
}

}
