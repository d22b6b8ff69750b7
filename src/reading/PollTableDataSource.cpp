/*
 * Picks cells by object type: chart items get PollTableItemCell, option items PollOptionItemCell,
 * and anything else the cell the sectioned data source would choose.
 */
#include "reading/PollTableDataSource.h"

#include "reading/PollOptionItem.h"
#include "reading/PollOptionItemCell.h"
#include "reading/PollTableItem.h"
#include "reading/PollTableItemCell.h"

namespace cq {

const kit::TableCellClass& PollTableDataSource::cellClassForObject(const kit::TableView& table, const kit::Object& object) const
{
    if (dynamic_cast<const PollTableItem*>(&object))
        return kit::TableCellClass::of<PollTableItemCell>();
    if (dynamic_cast<const PollOptionItem*>(&object))
        return kit::TableCellClass::of<PollOptionItemCell>();
    return kit::TableSectionedDataSource::cellClassForObject(table, object);
}

}
