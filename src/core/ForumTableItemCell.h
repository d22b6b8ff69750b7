#pragma once

#include "core/CaptionLabelCell.h"
#include "kit/ui/ImageView.h"

#include <memory>

namespace cq {

// Draws a ForumTableItem: the icon at the left (24 points, or 40 for a large
// one) and the caption on one line beside it.
class ForumTableItemCell : public CaptionLabelCell {
public:
    static constexpr double kRowHeight = 50;

    ForumTableItemCell();

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void layoutSubviews() override;

    const std::shared_ptr<kit::ImageView>& iconView() const { return icon_; }
    std::string typeName() const override { return "ForumTableItemCell"; }

private:
    std::shared_ptr<kit::ImageView> icon_;
    bool largeImage_ = false;
};

}
