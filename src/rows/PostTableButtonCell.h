#pragma once

#include "kit/ui/TableTextItemCell.h"

namespace cq {

// The thread screen's button rows, on the tab bar's tint.
class PostTableButtonCell : public kit::TableTextItemCell {
public:
    void layoutSubviews() override;
    std::string typeName() const override { return "PostTableButtonCell"; }
};

}
