/*
 * Chooses each row's cell class for the search forms: a SearchDetailTableTextItem draws in the
 * kit's TableTextItemCell, and any other object in the class the sectioned data source picks.
 */
#include "core/SearchTableDataSource.h"

#include "core/SearchDetailTableTextItem.h"
#include "kit/ui/TableTextItemCell.h"

namespace cq {

const kit::TableCellClass& SearchTableDataSource::cellClassForObject(const kit::TableView& table, const kit::Object& object) const
{
    if (dynamic_cast<const SearchDetailTableTextItem*>(&object)) return kit::TableCellClass::of<kit::TableTextItemCell>();
    return kit::TableSectionedDataSource::cellClassForObject(table, object);
}

}
