/*
 * Chooses a row's cell class by the dynamic type of the row object: category rows get
 * CategoryTableItemCell, button rows get ButtonTableItemCell, and anything else falls back to the
 * base list's choice.
 */
#include "community/CategoryTableDataSource.h"

#include "community/CategoryTableItem.h"
#include "community/CategoryTableItemCell.h"
#include "core/ButtonTableItem.h"
#include "core/ButtonTableItemCell.h"

namespace cq {

const kit::TableCellClass& CategoryTableDataSource::cellClassForObject(const kit::TableView& table,
    const kit::Object& object) const
{
    if (dynamic_cast<const CategoryTableItem*>(&object))
        return kit::TableCellClass::of<CategoryTableItemCell>();
    if (dynamic_cast<const ButtonTableItem*>(&object))
        return kit::TableCellClass::of<ButtonTableItemCell>();
    return kit::TableListDataSource::cellClassForObject(table, object);
}

}
