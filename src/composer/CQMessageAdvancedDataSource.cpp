/*
 * Chooses the cell class for each row of the advanced screen: attachment objects get their own
 * cell, and any other object gets the base data source's choice.
 */
#include "composer/CQMessageAdvancedDataSource.h"

#include "composer/CQAttachmentItem.h"
#include "composer/CQAttachmentItemCell.h"

namespace cq {

const kit::TableCellClass& CQMessageAdvancedDataSource::cellClassForObject(const kit::TableView& table, const kit::Object& object) const
{
    if (dynamic_cast<const CQAttachmentItem*>(&object)) {
        return kit::TableCellClass::of<CQAttachmentItemCell>();
    }
    return TableSectionedDataSource::cellClassForObject(table, object);
}

}
