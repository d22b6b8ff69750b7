/*
 * Fills a default-height row from a TableImageItem: the text in the table font, a picture chosen
 * from the item, and a link indicator for items with a URL.
 */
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
    showLink(item && !item->URL().empty());
    setNeedsLayout();
    layoutIfNeeded();
}

void TableImageItemCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // The text frame comes from the padded content bounds given kImageSize, the picture's side.
    textLabel()->setFrame(paddedContentBounds(kImageSize));
}

}
