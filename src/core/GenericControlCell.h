#pragma once

#include "kit/ui/TableControlCell.h"

#include <memory>

namespace cq {

// A control row that never lights up when touched: the touch belongs to the
// switch or field inside it, not to the row.
class GenericControlCell : public kit::TableControlCell {
public:
    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;

    std::string typeName() const override { return "GenericControlCell"; }
};

}
