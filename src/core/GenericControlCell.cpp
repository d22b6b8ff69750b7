/*
 * Keeps control rows from showing selection: every selected or highlighted call reaches the base
 * as false, whatever was asked.
 */
#include "core/GenericControlCell.h"

namespace cq {

void GenericControlCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    kit::TableControlCell::setObject(object);
    setSelectionStyle(kit::TableViewCellSelectionStyle::None);
}

void GenericControlCell::setSelected(bool, bool animated)
{
    kit::TableControlCell::setSelected(false, animated);
}

void GenericControlCell::setHighlighted(bool, bool animated)
{
    kit::TableControlCell::setHighlighted(false, animated);
}

}
