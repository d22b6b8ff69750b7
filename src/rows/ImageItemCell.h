#pragma once

#include "kit/image/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

namespace cq {

class ImageItem;

// Draws an ImageItem: its packaged picture across the screen, the row as
// high as the picture, or nothing at all when the package has none.
class ImageItemCell : public kit::TableViewCell {
public:
    ImageItemCell();

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);
    // The picture by its own name, else "<name>-<ipad|iphone>-<landscape|portrait>.png"
    // for this device and orientation.
    static std::optional<kit::Image> pictureFor(const std::string& name);

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void layoutSubviews() override;

    const std::shared_ptr<kit::ImageView>& imageView2() const { return imageView2_; }

    std::string typeName() const override { return "ImageItemCell"; }

private:
    std::shared_ptr<kit::ImageView> imageView2_;
};

}
