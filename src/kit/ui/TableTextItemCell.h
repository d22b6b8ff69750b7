#pragma once

#include "kit/ui/TableViewCell.h"

namespace kit {

// The cell of text rows: plain text, long text, grey notes and button rows,
// each with the label set up for its kind. A row with a URL gets the
// disclosure arrow, one with an accessory URL the detail button.
class TableTextItemCell : public TableViewCell {
public:
    static double rowHeightForObject(const TableView& table, const Object& object);

    void setObject(const std::shared_ptr<Object>& object) override;
    void layoutSubviews() override;
    std::string typeName() const override { return "TableTextItemCell"; }
};

}
