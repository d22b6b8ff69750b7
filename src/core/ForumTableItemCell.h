#pragma once

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableTextItemCell.h"

#include <memory>

namespace cq {

// Draws a ForumTableItem: the icon at the left (24 points, or 40 for a large
// one) and the caption on one line beside it.
class ForumTableItemCell : public kit::TableTextItemCell {
public:
    static constexpr double kRowHeight = 50;

    ForumTableItemCell();

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void layoutSubviews() override;
    // The caption lights up with the row, as the toolkit's own label does.
    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;

    const std::shared_ptr<kit::Label>& captionLabel() const { return caption_; }
    const std::shared_ptr<kit::ImageView>& iconView() const { return icon_; }
    std::string typeName() const override { return "ForumTableItemCell"; }

private:
    std::shared_ptr<kit::Label> caption_;
    std::shared_ptr<kit::ImageView> icon_;
    bool largeImage_ = false;
};

}
