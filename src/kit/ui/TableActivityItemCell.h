/*
 * Declares the cell for activity rows: the default row height, a spinner state readable through
 * isAnimating, and setObject and prepareForReuse overrides that set and clear that state.
 */
#pragma once

#include "kit/ui/TableViewCell.h"

namespace kit {

// A spinner beside the item's text.
class TableActivityItemCell : public TableViewCell {
public:
    static double rowHeightForObject(const TableView& table, const Object& object);

    bool isAnimating() const { return animating_; }

    void setObject(const std::shared_ptr<Object>& object) override;
    void prepareForReuse() override;
    std::string typeName() const override { return "TableActivityItemCell"; }

private:
    bool animating_ = false;
};

}
