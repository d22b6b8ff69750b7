/*
 * Lays out a list row with a picture, a wrapped title and a right-aligned date. The image and date
 * views are made on first access and added to the content view. setObject fills all three from a
 * ThreadSummaryTableItem, and layoutSubviews sizes them by device and screen width.
 */
#include "rows/WanderleafGuideCell.h"

#include "core/DefaultStyleSheet.h"
#include "kit/base/Device.h"
#include "kit/ui/StyleSheet.h"
#include "rows/ThreadSummaryTableItem.h"

namespace cq {

double WanderleafGuideCell::rowHeightForObject(const kit::TableView&, const kit::Object&)
{
    // Tablet rows are 115 points, phone rows 105.
    return kit::Device::current().isTablet() ? kTabletHeight : kPhoneHeight;
}

std::shared_ptr<kit::Label> WanderleafGuideCell::threadTitleLabel()
{
    // Reapplies the wrap settings on every call, so a caller always gets a multi-line title.
    auto title = captionLabel();
    title->setNumberOfLines(0);
    title->setLineBreakMode(kit::LineBreakMode::WordWrap);
    return title;
}

std::shared_ptr<kit::Label> WanderleafGuideCell::threadDateLabel()
{
    if (!dateLabel_) {
        dateLabel_ = std::make_shared<kit::Label>();
        dateLabel_->setBackgroundColor(kit::Color::clear());
        dateLabel_->setFont(kit::Font::system(12));
        dateLabel_->setTextAlignment(kit::TextAlignment::Right);
        // Only a DefaultStyleSheet supplies the date colour; under any other global sheet the
        // label keeps its default.
        if (auto sheet = std::dynamic_pointer_cast<DefaultStyleSheet>(kit::StyleSheet::global()))
            dateLabel_->setTextColor(sheet->forumViewThreadDateTextColor());
        dateLabel_->setNumberOfLines(1);
        // A long date shrinks down to 10 points before being cut.
        dateLabel_->setAdjustsFontSizeToFitWidth(true);
        dateLabel_->setMinimumFontSize(10);
        contentView()->addSubview(dateLabel_);
    }
    return dateLabel_;
}

std::shared_ptr<kit::ImageView> WanderleafGuideCell::threadImage()
{
    if (!image_) {
        image_ = std::make_shared<kit::ImageView>();
        image_->setBackgroundColor(kit::Color::clear());
        image_->setContentMode(kit::ContentMode::AspectFit);
        contentView()->addSubview(image_);
    }
    return image_;
}

void WanderleafGuideCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    kit::TableTextItemCell::setObject(object);
    standInForTextLabel();
    // Every view is set for every item, so a reused cell keeps nothing of
    // the row it showed before.
    auto item = std::dynamic_pointer_cast<ThreadSummaryTableItem>(object);
    // A default item stands in when the object is of another type, so every view is still cleared
    // to empty text and no picture.
    ThreadSummaryTableItem none;
    const ThreadSummaryTableItem& row = item ? *item : none;
    auto title = threadTitleLabel();
    title->setText(row.threadTitle().value_or(std::string()));
    // Only threadNew == 1 gives bold 14. Any other value, including none, gives regular 16.
    title->setFont(row.threadNew() == 1 ? kit::Font::boldSystem(14) : kit::Font::system(16));
    threadImage()->setURLPath(row.threadAvatar().value_or(std::string()));
    threadDateLabel()->setText(row.threadDate().value_or(std::string()));
    setAccessoryType(kit::TableViewCellAccessory::None);
    matchCaptionHighlight();
    setNeedsLayout();
}

void WanderleafGuideCell::layoutSubviews()
{
    kit::TableTextItemCell::layoutSubviews();
    // The title width follows the screen: on a 320-point phone it is 240 wide from x 85. The date
    // ends 5 points from the right edge, at y 85 to 101, inside the 105-point phone row.
    const double W = kit::Device::current().screenSize().width;
    if (kit::Device::current().isTablet()) {
        threadImage()->setFrame({ 5, 15, 90, 90 });
        threadTitleLabel()->setFrame({ 105, 15, W - 100, 40 });
    } else {
        threadImage()->setFrame({ 5, 15, 75, 80 });
        threadTitleLabel()->setFrame({ 85, 15, W - 80, 40 });
    }
    threadDateLabel()->setFrame({ W - 175, 85, 170, 16 });
}

}
