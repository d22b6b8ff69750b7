#pragma once

#include "kit/ui/TableViewCell.h"

namespace kit {

// A caption in small type at the left and the text beside it. The caption
// is the detail label, the text the text label.
class TableCaptionItemCell : public TableViewCell {
public:
    static constexpr double kCaptionWidth = 75;

    static double rowHeightForObject(const TableView& table, const Object& object);

    void setObject(const std::shared_ptr<Object>& object) override;
    void layoutSubviews() override;
    std::string typeName() const override { return "TableCaptionItemCell"; }
};

}
