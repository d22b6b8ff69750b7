/*
 * After the base cell takes its object, sets the checkmark from the item's selected flag; a null
 * object or one of any other type gets no accessory.
 */
#include "core/SearchDetailTableItemCell.h"

#include "core/SearchDetailTableItem.h"

namespace cq {

void SearchDetailTableItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    kit::TableTextItemCell::setObject(object);
    auto item = std::dynamic_pointer_cast<SearchDetailTableItem>(object);
    setAccessoryType(item && item->selected() ? kit::TableViewCellAccessory::Checkmark : kit::TableViewCellAccessory::None);
}

}
