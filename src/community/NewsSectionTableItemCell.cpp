/*
 * Draws one news article in a fixed-height row. The labels and picture view are made on first use
 * and added to the content view. setObject fills them from a NewsSectionTableItem, and
 * prepareForReuse clears the picture and date. The picture view's presence decides the layout:
 * setObject and prepareForReuse remove it for articles without one, and layoutSubviews then moves
 * the text column to the left edge.
 */
#include "community/NewsSectionTableItemCell.h"

#include "community/NewsSectionTableItem.h"
#include "kit/ui/StyleSheet.h"

#include <algorithm>

namespace cq {

double NewsSectionTableItemCell::rowHeightForObject(const kit::TableView&, const kit::Object&)
{
    return kRowHeight;
}

std::shared_ptr<kit::Label> NewsSectionTableItemCell::newsTitleLabel()
{
    if (!newsTitleLabel_) {
        newsTitleLabel_ = std::make_shared<kit::Label>();
        newsTitleLabel_->setFont(kit::Font::boldSystem(14));
        newsTitleLabel_->setNumberOfLines(2);
        newsTitleLabel_->setLineBreakMode(kit::LineBreakMode::TruncateTail);
        contentView()->addSubview(newsTitleLabel_);
    }
    return newsTitleLabel_;
}

std::shared_ptr<kit::Label> NewsSectionTableItemCell::newsSummaryLabel()
{
    if (!newsSummaryLabel_) {
        newsSummaryLabel_ = std::make_shared<kit::Label>();
        newsSummaryLabel_->setFont(kit::Font::system(12));
        newsSummaryLabel_->setTextColor(kit::Color::darkGray());
        newsSummaryLabel_->setNumberOfLines(0);
        newsSummaryLabel_->setLineBreakMode(kit::LineBreakMode::TruncateTail);
        contentView()->addSubview(newsSummaryLabel_);
    }
    return newsSummaryLabel_;
}

std::shared_ptr<kit::Label> NewsSectionTableItemCell::newsDateLabel()
{
    if (!newsDateLabel_) {
        newsDateLabel_ = std::make_shared<kit::Label>();
        newsDateLabel_->setFont(kit::Font::system(10));
        newsDateLabel_->setTextColor(kit::Color::blue());
        contentView()->addSubview(newsDateLabel_);
    }
    return newsDateLabel_;
}

std::shared_ptr<kit::ImageView> NewsSectionTableItemCell::newsImage()
{
    if (!newsImage_) {
        newsImage_ = std::make_shared<kit::ImageView>();
        newsImage_->setBackgroundColor(kit::Color::clear());
        newsImage_->setStyleName("inlineImage");
        newsImage_->setContentMode(kit::ContentMode::AspectFit);
        contentView()->addSubview(newsImage_);
    }
    return newsImage_;
}

void NewsSectionTableItemCell::setObject(const std::shared_ptr<kit::Object>& object)
{
    // The same object again keeps the cell as it is, so the picture is not fetched twice.
    if (object == this->object())
        return;
    kit::TableViewCell::setObject(object);
    auto item = std::dynamic_pointer_cast<NewsSectionTableItem>(object);
    if (!item)
        return;
    // The style sheet's cell colour, when it has one, goes on a fresh background view.
    if (auto background = kit::StyleSheet::global()->tableCellBackgroundColor()) {
        auto view = std::make_shared<kit::View>();
        view->setBackgroundColor(*background);
        setBackgroundView(std::move(view));
    }
    // Only an article with an address shows the link mark.
    showLink(!item->URL().empty());
    newsTitleLabel()->setText(item->newsTitle());
    newsSummaryLabel()->setText(item->newsSummary());
    newsDateLabel()->setText(item->newsDate());
    // A picture address loads into the view made on demand; without one the old view is removed so
    // the text can move left.
    if (item->newsImage() && !item->newsImage()->empty()) {
        newsImage()->setURLPath(*item->newsImage());
        newsImage_->reload();
    } else if (newsImage_) {
        newsImage_->removeFromSuperview();
        newsImage_.reset();
    }
    setNeedsLayout();
}

void NewsSectionTableItemCell::prepareForReuse()
{
    kit::TableViewCell::prepareForReuse();
    // A reused cell shows a picture only when its next article has one.
    if (newsImage_) {
        newsImage_->removeFromSuperview();
        newsImage_.reset();
    }
    if (newsDateLabel_)
        newsDateLabel_->setText("");
}

void NewsSectionTableItemCell::layoutSubviews()
{
    kit::TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    const double width = bounds.width;
    const double height = bounds.height;
    const bool picture = newsImage_ != nullptr;
    // With a 320-wide content view and a picture, the text column starts at 85 and is 230 wide;
    // without one it starts at 5 and is 310 wide.
    const double x = picture ? 85 : 5;
    const double column = std::max(0.0, width - (picture ? 90 : 10));

    auto title = newsTitleLabel();
    auto summary = newsSummaryLabel();
    // The title gets at most 36 points. A title that needed less, say 17, leaves the summary 48
    // points below it, at y 19; a full title leaves 36.
    if (!summary->text().empty()) {
        auto size = title->sizeThatFits({ column, 36 });
        const double titleHeight = std::min(size.height, 36.0);
        title->setFrame({ x, 2, column, titleHeight });
        const double room = titleHeight < 36 ? 48 : 36;
        auto summarySize = summary->sizeThatFits({ column, room });
        summary->setFrame({ x, 2 + titleHeight, column, std::min(summarySize.height, room) });
    } else {
        // Without a summary the title may use up to 64 points.
        auto size = title->sizeThatFits({ column, 64 });
        title->setFrame({ x, 2, column, std::min(size.height, 64.0) });
        summary->setFrame({});
    }
    // The picture sits at the left, 84 square and inset by 2.
    if (picture)
        newsImage_->setFrame({ 2, 2, 84, 84 });
    // The date is at most 250 by 14, 5 from the right and 14 above the bottom: a 60-wide date in a
    // 320 by 89 view lands at x 255, y 75.
    auto date = newsDateLabel();
    auto dateSize = date->sizeThatFits({ 250, 14 });
    dateSize.width = std::min(dateSize.width, 250.0);
    dateSize.height = std::min(dateSize.height, 14.0);
    date->setFrame({ width - 5 - dateSize.width, height - 14, dateSize.width, dateSize.height });
}

}
