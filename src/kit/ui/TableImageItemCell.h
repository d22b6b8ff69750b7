#pragma once

#include "kit/ui/TableViewCell.h"

namespace kit {

// A picture at the left with the item's text beside it.
class TableImageItemCell : public TableViewCell {
public:
    static constexpr double kImageSize = 24;

    static double rowHeightForObject(const TableView& table, const Object& object);

    void setObject(const std::shared_ptr<Object>& object) override;
    void layoutSubviews() override;
    std::string typeName() const override { return "TableImageItemCell"; }
};

}
