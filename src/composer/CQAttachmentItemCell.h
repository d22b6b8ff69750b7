#pragma once

#include "kit/ui/TableTextItemCell.h"

#include <memory>

namespace kit {
class ActivityLabel;
class ImageView;
class Label;
}

namespace cq {

// An attachment row: the picture's thumbnail and, beside it, the upload's
// progress or "Done Uploading". The two labels belong to the item (the
// upload drives them); the cell only places them.
class CQAttachmentItemCell : public kit::TableTextItemCell {
public:
    static constexpr double kRowHeight = 120;

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);

    // Made on first use.
    std::shared_ptr<kit::ImageView> aImage();
    const std::shared_ptr<kit::ActivityLabel>& aActivity() const { return aActivity_; }
    const std::shared_ptr<kit::Label>& aDoneLabel() const { return aDoneLabel_; }

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void prepareForReuse() override;
    void layoutSubviews() override;
    std::string typeName() const override { return "CQAttachmentItemCell"; }

private:
    void dropLabels();

    std::shared_ptr<kit::ImageView> aImage_;
    std::shared_ptr<kit::ActivityLabel> aActivity_;
    std::shared_ptr<kit::Label> aDoneLabel_;
};

}
