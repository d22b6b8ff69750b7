#pragma once

#include "kit/ui/TableTextItemCell.h"

namespace cq {

// An option row: bold text in the option's colour, ticked when selected.
class PollOptionItemCell : public kit::TableTextItemCell {
public:
    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    std::string typeName() const override { return "PollOptionItemCell"; }
};

}
