#pragma once

#include "kit/ui/TableViewCell.h"

namespace kit {

// Shows a control: the row item is either a TableControlItem (a caption at
// the left, the control at the right) or the control view itself, which
// then fills the row. The control is the item's; a reused cell gives it
// back before it takes the next one.
class TableControlCell : public TableViewCell {
public:
    static constexpr double kCaptionWidth = 100;

    static double rowHeightForObject(const TableView& table, const Object& object);

    // The control shown, or null.
    const std::shared_ptr<View>& control() const { return control_; }

    void setObject(const std::shared_ptr<Object>& object) override;
    void prepareForReuse() override;
    void layoutSubviews() override;
    std::string typeName() const override { return "TableControlCell"; }

private:
    void releaseControl();

    std::shared_ptr<View> control_;
};

}
