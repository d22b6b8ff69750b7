#include "kit/ui/TableActivityItemCell.h"

#include "kit/ui/StyleSheet.h"
#include "kit/ui/TableActivityItem.h"

namespace kit {

double TableActivityItemCell::rowHeightForObject(const TableView&, const Object&)
{
    return kDefaultRowHeight;
}

void TableActivityItemCell::setObject(const std::shared_ptr<Object>& object)
{
    TableViewCell::setObject(object);
    auto item = std::dynamic_pointer_cast<TableActivityItem>(object);
    auto label = textLabel();
    label->setText(item ? item->text() : std::string());
    label->setFont(StyleSheet::global()->tableSmallFont());
    label->setTextColor(StyleSheet::global()->tableSubTextColor());
    label->setTextAlignment(TextAlignment::Center);
    // Any other object leaves the text empty and the spinner off.
    animating_ = item != nullptr;
    setSelectionStyle(TableViewCellSelectionStyle::None);
}

void TableActivityItemCell::prepareForReuse()
{
    // Cleared before the base reset, so a reused cell shows no spinner until setObject sees its
    // next item.
    animating_ = false;
    TableViewCell::prepareForReuse();
}

}
