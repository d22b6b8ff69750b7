/*
 * Chooses the cell class for each row: ButtonTableItem objects draw with ButtonTableItemCell, and
 * every other object gets the class the sectioned data source base picks.
 */
#include "messaging/ProfileProfileTableDataSource.h"

#include "core/ButtonTableItem.h"
#include "core/ButtonTableItemCell.h"

namespace cq {

const kit::TableCellClass& ProfileProfileTableDataSource::cellClassForObject(const kit::TableView& table, const kit::Object& object) const
{
    if (dynamic_cast<const ButtonTableItem*>(&object))
        return kit::TableCellClass::of<ButtonTableItemCell>();
    return kit::TableSectionedDataSource::cellClassForObject(table, object);
}

}
