#pragma once

#include "core/CaptionLabelCell.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

#include <memory>

namespace cq {

// Draws a CategoryTableItem: a 64-point icon in a rounded frame at the left,
// the name in bold beside it and the description (up to three lines) under
// the name; a row without a description shows its name centred.
class CategoryTableItemCell : public CaptionLabelCell {
public:
    static constexpr double kRowHeight = 94;
    static constexpr double kRowHeightWithoutDescription = 75;
    // The picture of a category that has none.
    static constexpr const char* kFolderImage = "bundle://folder.png";

    CategoryTableItemCell();

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void layoutSubviews() override;

    const std::shared_ptr<kit::Label>& nameLabel() const { return captionLabel(); }
    const std::shared_ptr<kit::Label>& descriptionLabel() const { return description_; }
    const std::shared_ptr<kit::ImageView>& iconView() const { return icon_; }

    std::string typeName() const override { return "CategoryTableItemCell"; }

private:
    std::shared_ptr<kit::Label> description_;
    std::shared_ptr<kit::ImageView> icon_;
};

}
