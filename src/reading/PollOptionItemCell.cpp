/*
 * Sizes and fills the rows of poll options: the height comes from the option's text measured in
 * one bold font, and the fill gives the label that font, the item's clamped colour and a checkmark
 * when the item is selected.
 */
#include "reading/PollOptionItemCell.h"

#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextMeasurer.h"
#include "reading/PollOptionItem.h"

#include <algorithm>

namespace cq {

namespace {

// Shared by measuring and drawing, so the measured height fits the drawn text.
kit::Font optionFont()
{
    return kit::Font::boldSystem(17);
}

}

double PollOptionItemCell::rowHeightForObject(const kit::TableView& table, const kit::Object& object)
{
    auto* item = dynamic_cast<const PollOptionItem*>(&object);
    if (!item)
        return kit::TableTextItemCell::rowHeightForObject(table, object);
    // Room for the checkmark at the right, ticked or not, so a tick never
    // changes the row's height.
    const double width = table.contentWidth() - 2 * table.cellMargin() - 2 * kHPadding - kAccessoryWidth;
    // The width is kept at least 1, so a narrow table never measures against zero or less; the
    // height is left open.
    const auto size = kit::TextMeasurer::shared()->size(item->text(), optionFont(), { std::max(width, 1.0), 0 });
    return std::max(kDefaultRowHeight, size.height + 2 * kVPadding);
}

void PollOptionItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    kit::TableTextItemCell::setObject(object);
    auto item = std::dynamic_pointer_cast<PollOptionItem>(object);
    if (!item)
        return;
    auto label = textLabel();
    label->setFont(optionFont());
    label->setTextColor(item->color());
    setAccessoryType(item->selected() ? kit::TableViewCellAccessory::Checkmark : kit::TableViewCellAccessory::None);
    setSelectionStyle(kit::TableViewCellSelectionStyle::Blue);
}

}
