#pragma once

#include "kit/ui/TableTextItemCell.h"

namespace cq {

// A choice of the option picker: a checkmark when its item is selected.
class SearchDetailTableItemCell : public kit::TableTextItemCell {
public:
    void setObject(const std::shared_ptr<kit::Object>& object) override;
    std::string typeName() const override { return "SearchDetailTableItemCell"; }
};

}
