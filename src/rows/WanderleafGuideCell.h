#pragma once

#include "core/CaptionLabelCell.h"
#include "kit/ui/ImageView.h"

#include <memory>
#include <string>

namespace cq {

// A guide or offers thread of a customer forum's list: a picture at the
// left, the title beside it and the date at the bottom right.
class WanderleafGuideCell : public CaptionLabelCell {
public:
    static constexpr double kPhoneHeight = 105;
    static constexpr double kTabletHeight = 115;

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void layoutSubviews() override;

    // Made on first use.
    std::shared_ptr<kit::Label> threadTitleLabel();
    std::shared_ptr<kit::Label> threadDateLabel();
    std::shared_ptr<kit::ImageView> threadImage();

    std::string typeName() const override { return "WanderleafGuideCell"; }

private:
    std::shared_ptr<kit::Label> dateLabel_;
    std::shared_ptr<kit::ImageView> image_;
};

}
