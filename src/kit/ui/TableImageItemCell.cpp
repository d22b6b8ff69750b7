#include "kit/ui/TableImageItemCell.h"

#include "kit/ui/StyleSheet.h"
#include "kit/ui/TableImageItem.h"

namespace kit {

double TableImageItemCell::rowHeightForObject(const TableView&, const Object&)
{
    return kDefaultRowHeight;
}

void TableImageItemCell::setObject(const std::shared_ptr<Object>& object)
{
    TableViewCell::setObject(object);
    auto sheet = StyleSheet::global();
    auto item = std::dynamic_pointer_cast<TableImageItem>(object);
    auto text = textLabel();
    text->setText(item ? item->text() : std::string());
    text->setFont(sheet->tableFont());
    text->setTextColor(sheet->textColor());
    if (item && !item->imageURL().empty()) {
        setImageURL(item->imageURL());
    } else {
        setImageURL(item ? item->defaultImage() : std::string());
    }
    bool linked = item && !item->URL().empty();
    setAccessoryType(linked ? TableViewCellAccessory::DisclosureIndicator : TableViewCellAccessory::None);
    setSelectionStyle(linked ? TableViewCellSelectionStyle::Blue : TableViewCellSelectionStyle::None);
    setNeedsLayout();
    layoutIfNeeded();
}

void TableImageItemCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    Rect inner = contentView()->bounds().inset({ kVPadding, kHPadding, kVPadding, kHPadding });
    if (!imageURL().empty()) {
        inner.x += kImageSize + kHPadding;
        inner.width -= kImageSize + kHPadding;
    }
    textLabel()->setFrame(inner);
}

}
