#pragma once

#include "kit/ui/TableViewCell.h"

namespace kit {

// A text over a smaller subtitle, with the item's picture at the left when
// it has one.
class TableSubtitleItemCell : public TableViewCell {
public:
    static constexpr double kImageSize = 50;

    static double rowHeightForObject(const TableView& table, const Object& object);

    void setObject(const std::shared_ptr<Object>& object) override;
    void layoutSubviews() override;
    std::string typeName() const override { return "TableSubtitleItemCell"; }
};

}
