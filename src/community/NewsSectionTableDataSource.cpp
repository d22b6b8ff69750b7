/*
 * Maps each row object to its cell class: news articles to the news cell, the caption row to the
 * button cell, and anything else to the base list's default.
 */
#include "community/NewsSectionTableDataSource.h"

#include "community/NewsSectionTableItem.h"
#include "community/NewsSectionTableItemCell.h"
#include "core/ButtonTableItem.h"
#include "core/ButtonTableItemCell.h"

namespace cq {

const kit::TableCellClass& NewsSectionTableDataSource::cellClassForObject(const kit::TableView& table, const kit::Object& object) const
{
    if (dynamic_cast<const NewsSectionTableItem*>(&object))
        return kit::TableCellClass::of<NewsSectionTableItemCell>();
    if (dynamic_cast<const ButtonTableItem*>(&object))
        return kit::TableCellClass::of<ButtonTableItemCell>();
    return kit::TableListDataSource::cellClassForObject(table, object);
}

}
