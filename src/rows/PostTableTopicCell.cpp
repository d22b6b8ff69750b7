/*
 * Styles the thread title row: the text label is restyled bold, black and centred after the base
 * class fills it, and every layout pass repaints the background with the global style sheet's tab
 * bar tint.
 */
#include "rows/PostTableTopicCell.h"

#include "kit/ui/StyleSheet.h"

namespace cq {

void PostTableTopicCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    kit::TableTextItemCell::setObject(object);
    auto label = textLabel();
    label->setFont(kit::Font::boldSystem(14));
    label->setTextColor(kit::Color::black());
    label->setTextAlignment(kit::TextAlignment::Center);
}

void PostTableTopicCell::layoutSubviews()
{
    kit::TableTextItemCell::layoutSubviews();
    setBackgroundColor(kit::StyleSheet::global()->tabBarTintColor());
}

}
