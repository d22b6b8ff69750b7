/*
 * Sizes and fills the cell for subtitle items. rowHeightForObject works out a height from the
 * style sheet's two table fonts without needing a cell. setObject copies the item's text, subtitle
 * and image into the labels and then forces an immediate layout, in which layoutSubviews stacks a
 * one-line text label over the subtitle label.
 */
#include "kit/ui/TableSubtitleItemCell.h"

#include "kit/ui/StyleSheet.h"
#include "kit/ui/TableSubtitleItem.h"
#include "kit/ui/TextMeasurer.h"

#include <algorithm>
#include <cmath>

namespace kit {

double TableSubtitleItemCell::rowHeightForObject(const TableView&, const Object& object)
{
    auto sheet = StyleSheet::global();
    auto measurer = TextMeasurer::shared();
    // Two stacked lines plus padding above and below. Example: line heights 17.9 and 14.3 add up
    // to 32.2, which is rounded up to 33 before the padding is added.
    double height = std::ceil(measurer->lineHeight(sheet->tableFont()) + measurer->lineHeight(sheet->tableSubtitleFont()))
        + 2 * kVPadding;
    auto* item = dynamic_cast<const TableSubtitleItem*>(&object);
    if (item && !item->imageURL().empty()) {
        height = std::max(height, kImageSize + 2 * kVPadding);
    }
    // A row without an image still never falls below the default row height.
    return std::max(height, kDefaultRowHeight);
}

void TableSubtitleItemCell::setObject(const std::shared_ptr<Object>& object)
{
    TableViewCell::setObject(object);
    auto sheet = StyleSheet::global();
    auto item = std::dynamic_pointer_cast<TableSubtitleItem>(object);
    auto text = textLabel();
    text->setText(item ? item->text() : std::string());
    text->setFont(sheet->tableFont());
    text->setTextColor(sheet->textColor());
    auto subtitle = detailTextLabel();
    subtitle->setText(item ? item->subtitle() : std::string());
    subtitle->setFont(sheet->tableSubtitleFont());
    subtitle->setTextColor(sheet->tableSubTextColor());
    if (item && !item->imageURL().empty()) {
        setImageURL(item->imageURL());
    } else {
        // With no image address the default image name is used, so a default alone still shows a
        // picture; an object that is not a subtitle item clears the image.
        setImageURL(item ? item->defaultImage() : std::string());
    }
    showLink(item && !item->URL().empty());
    setNeedsLayout();
    layoutIfNeeded();
}

void TableSubtitleItemCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    Rect inner = paddedContentBounds(kImageSize);
    auto measurer = TextMeasurer::shared();
    double textHeight = std::ceil(measurer->lineHeight(textLabel()->font()));
    textLabel()->setFrame({ inner.x, inner.y, inner.width, textHeight });
    // The subtitle gets everything below the first line, so a taller row gives it more room.
    detailTextLabel()->setFrame({ inner.x, inner.y + textHeight, inner.width, inner.height - textHeight });
}

}
