/*
 * Restyles the text label on every setObject. It runs after the base cell has applied the object,
 * so these settings come last.
 */
#include "community/RegisterTableViewRulesCell.h"

#include "kit/ui/StyleSheet.h"

namespace cq {

void RegisterTableViewRulesCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    kit::TableTextItemCell::setObject(object);
    auto label = textLabel();
    label->setTextAlignment(kit::TextAlignment::Left);
    label->setFont(kit::StyleSheet::global()->font());
    label->setTextColor(kit::Color::lightGray());
    setAccessoryType(kit::TableViewCellAccessory::DisclosureIndicator);
}

}
