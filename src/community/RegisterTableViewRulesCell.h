#pragma once

#include "kit/ui/TableTextItemCell.h"

namespace cq {

// The registration form's text row: its text at the left in the style
// sheet's font and light grey, with a disclosure arrow.
class RegisterTableViewRulesCell : public kit::TableTextItemCell {
public:
    void setObject(const std::shared_ptr<kit::Object>& object) override;
    std::string typeName() const override { return "RegisterTableViewRulesCell"; }
};

}
