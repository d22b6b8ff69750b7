/*
 * Lays out one directory row: an icon at the left, with the name (the base cell's caption label)
 * and a word-wrapped description beside it. Both row height and layout depend on whether the item
 * has a non-empty description, giving 94 points with one and 75 without. setObject fills every
 * view from the item and then lays out at once.
 */
#include "community/CategoryTableItemCell.h"

#include "community/CategoryTableItem.h"
#include "kit/ui/TextMeasurer.h"

#include <cmath>

namespace cq {

namespace {

const kit::Font kNameFont = kit::Font::boldSystem(16);
const kit::Font kDescriptionFont = kit::Font::system(13);

// Anything that is not a CategoryTableItem counts as having no description.
bool hasDescription(const kit::Object* object)
{
    auto item = dynamic_cast<const CategoryTableItem*>(object);
    return item && !item->catDesc().empty();
}

}

CategoryTableItemCell::CategoryTableItemCell()
{
    nameLabel()->setFont(kNameFont);
    nameLabel()->setLineBreakMode(kit::LineBreakMode::TruncateTail);

    description_ = std::make_shared<kit::Label>();
    description_->setFont(kDescriptionFont);
    description_->setTextColor(kit::Color::darkGray());
    description_->setNumberOfLines(0);
    description_->setLineBreakMode(kit::LineBreakMode::WordWrap);
    description_->setBackgroundColor(kit::Color::clear());
    contentView()->addSubview(description_);

    icon_ = std::make_shared<kit::ImageView>();
    icon_->setBackgroundColor(kit::Color::white());
    icon_->setContentMode(kit::ContentMode::AspectFit);
    // The kit draws no rounded corners or borders; the frame is clipped.
    icon_->setClipsToBounds(true);
    contentView()->addSubview(icon_);
}

double CategoryTableItemCell::rowHeightForObject(const kit::TableView&, const kit::Object& object)
{
    return hasDescription(&object) ? kRowHeight : kRowHeightWithoutDescription;
}

void CategoryTableItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    // Setting the same non-null object again leaves the views as they are.
    if (object && object == this->object())
        return;
    kit::TableTextItemCell::setObject(object);
    standInForTextLabel();
    auto item = std::dynamic_pointer_cast<CategoryTableItem>(object);
    // Each view is set even when empty, so that a reused cell shows nothing
    // of its last row.
    nameLabel()->setText(item ? item->catName() : std::string());
    description_->setText(item ? item->catDesc() : std::string());
    // A row without an icon URL shows the folder picture.
    icon_->setURLPath(item && item->catIconURL() ? *item->catIconURL() : std::string(kFolderImage));
    matchCaptionHighlight();
    setNeedsLayout();
    layoutIfNeeded();
}

void CategoryTableItemCell::layoutSubviews()
{
    kit::TableTextItemCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    // The text column starts at x 85 and gives up 90 points of width to the icon and margins, so a
    // 320-point content view leaves 230.
    const double width = bounds.width - 90;
    const double height = bounds.height;
    if (hasDescription(object().get())) {
        auto measurer = kit::TextMeasurer::shared();
        const double nameHeight = measurer->lineHeight(kNameFont);
        const double descriptionHeight = 3 * measurer->lineHeight(kDescriptionFont);
        // The name and three description lines are centred as one block. For example, with a
        // 94-point height, a 19-point name line and 16-point description lines: (94 - 67) / 2 =
        // 13.5, floored to 13.
        const double y = std::floor((height - (nameHeight + descriptionHeight)) / 2);
        nameLabel()->setFrame({ 85, y, width, nameHeight });
        description_->setFrame({ 85, y + nameHeight, width, descriptionHeight });
        icon_->setFrame({ 10, 15, 64, 64 });
    } else {
        // Without a description, the name label takes the full height, the description gets an
        // empty frame, and the icon sits 5 points down in the shorter row.
        nameLabel()->setFrame({ 85, 0, width, height });
        description_->setFrame({});
        icon_->setFrame({ 10, 5, 64, 64 });
    }
}

}
