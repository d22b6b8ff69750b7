#pragma once

#include "rows/AdBackedCell.h"

namespace cq {

// The row of an AdMob banner: 60 points on a tablet, where the 468-point
// banner is centred, and 50 on a phone.
class AdMobTableItemCell : public AdBackedCell {
public:
    static constexpr double kPhoneHeight = 50;
    static constexpr double kTabletHeight = 60;

    AdMobTableItemCell()
        : AdBackedCell(kPhoneHeight, kTabletHeight)
    {
    }

    static double rowHeightForObject(const kit::TableView&, const kit::Object&)
    {
        return heightOnDevice(kPhoneHeight, kTabletHeight);
    }

    void layoutSubviews() override;
    std::string typeName() const override { return "AdMobTableItemCell"; }
};

}
