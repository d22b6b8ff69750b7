#pragma once

#include "rows/AdBackedCell.h"

namespace cq {

// The row of a JumpTap ad widget: 90 points on a tablet and 50 on a phone,
// whatever the widget's own size.
class JTAdWidgetItemCell : public AdBackedCell {
public:
    static constexpr double kPhoneHeight = 50;
    static constexpr double kTabletHeight = 90;

    JTAdWidgetItemCell()
        : AdBackedCell(kPhoneHeight, kTabletHeight)
    {
    }

    static double rowHeightForObject(const kit::TableView&, const kit::Object&)
    {
        return heightOnDevice(kPhoneHeight, kTabletHeight);
    }

    std::string typeName() const override { return "JTAdWidgetItemCell"; }
};

}
