/*
 * Chooses the cell class for each row object by its dynamic type: button items first, then
 * controls and text views, falling back to the sectioned source's own choice.
 */
#include "core/NotificationTableDataSource.h"

#include "core/ButtonTableItem.h"
#include "core/ButtonTableItemCell.h"
#include "core/GenericControlCell.h"
#include "kit/ui/Control.h"
#include "kit/ui/TextView.h"

namespace cq {

const kit::TableCellClass& NotificationTableDataSource::cellClassForObject(const kit::TableView& table, const kit::Object& object) const
{
    // Checked first, so the button cell wins over the control check.
    if (dynamic_cast<const ButtonTableItem*>(&object))
        return kit::TableCellClass::of<ButtonTableItemCell>();
    // The kit's text view is also its multi-line text editor.
    if (dynamic_cast<const kit::Control*>(&object) || dynamic_cast<const kit::TextView*>(&object))
        return kit::TableCellClass::of<GenericControlCell>();
    return kit::TableSectionedDataSource::cellClassForObject(table, object);
}

}
