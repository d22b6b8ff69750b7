#pragma once

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

#include <memory>

namespace cq {

// Draws a news article: the picture at the left when it has one, the title
// and summary in the column beside it, the date at the bottom right.
class NewsSectionTableItemCell : public kit::TableViewCell {
public:
    static constexpr double kRowHeight = 89;

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);

    // Each made on first use.
    std::shared_ptr<kit::Label> newsTitleLabel();
    std::shared_ptr<kit::Label> newsSummaryLabel();
    std::shared_ptr<kit::Label> newsDateLabel();
    std::shared_ptr<kit::ImageView> newsImage();
    bool hasNewsImage() const { return newsImage_ != nullptr; }

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

    std::string typeName() const override { return "NewsSectionTableItemCell"; }

private:
    std::shared_ptr<kit::Label> newsTitleLabel_;
    std::shared_ptr<kit::Label> newsSummaryLabel_;
    std::shared_ptr<kit::Label> newsDateLabel_;
    std::shared_ptr<kit::ImageView> newsImage_;
};

}
