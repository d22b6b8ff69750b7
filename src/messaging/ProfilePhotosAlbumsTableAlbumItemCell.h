#pragma once

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableTextItemCell.h"

#include <memory>

namespace cq {

// An album row, 80 points high: a light-grey bar across the top with the
// update date at its left and the photo count at its right, then the cover
// with the title and the description beside it.
class ProfilePhotosAlbumsTableAlbumItemCell : public kit::TableTextItemCell {
public:
    static constexpr double kRowHeight = 80;
    static constexpr const char* kNoCover = "bundle://no-album-cover.png";

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void layoutSubviews() override;

    // Made on first use and added to the content view.
    std::shared_ptr<kit::Label> titleLabel();
    std::shared_ptr<kit::Label> descriptionLabel();
    std::shared_ptr<kit::ImageView> cover();
    std::shared_ptr<kit::View> footerBar();
    std::shared_ptr<kit::Label> photoCountLabel();
    std::shared_ptr<kit::Label> updateDateLabel();

    std::string typeName() const override { return "ProfilePhotosAlbumsTableAlbumItemCell"; }

private:
    std::shared_ptr<kit::Label> titleLabel_;
    std::shared_ptr<kit::Label> descriptionLabel_;
    std::shared_ptr<kit::ImageView> cover_;
    std::shared_ptr<kit::View> footerBar_;
    std::shared_ptr<kit::Label> photoCountLabel_;
    std::shared_ptr<kit::Label> updateDateLabel_;
};

}
