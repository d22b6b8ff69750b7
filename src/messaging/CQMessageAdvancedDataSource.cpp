/*
 * Gives attachment items their own cell class in the table and leaves every other object to the
 * sectioned data source.
 */
#include "messaging/CQMessageAdvancedDataSource.h"

#include "messaging/CQAttachmentItem.h"
#include "messaging/CQAttachmentItemCell.h"

namespace cq {

const kit::TableCellClass& CQMessageAdvancedDataSource::cellClassForObject(const kit::TableView& table, const kit::Object& object) const
{
    // A dynamic_cast also matches subclasses of CQAttachmentItem.
    if (dynamic_cast<const CQAttachmentItem*>(&object)) {
        return kit::TableCellClass::of<CQAttachmentItemCell>();
    }
    return TableSectionedDataSource::cellClassForObject(table, object);
}

}
