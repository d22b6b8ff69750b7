/*
 * Draws with RegisterTableViewRulesCell only those rows whose typeName is exactly "TableTextItem",
 * so subclasses reporting another name are excluded. Every other row gets the base class's cell
 * choice.
 */
#include "community/RegisterTableViewDataSource.h"

#include "community/RegisterTableViewRulesCell.h"
#include "kit/ui/TableTextItem.h"

namespace cq {

const kit::TableCellClass& RegisterTableViewDataSource::cellClassForObject(const kit::TableView& table, const kit::Object& object) const
{
    if (auto* item = dynamic_cast<const kit::TableTextItem*>(&object); item && item->typeName() == "TableTextItem")
        return kit::TableCellClass::of<RegisterTableViewRulesCell>();
    return kit::TableSectionedDataSource::cellClassForObject(table, object);
}

}
