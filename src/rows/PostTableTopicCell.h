#pragma once

#include "kit/ui/TableTextItemCell.h"

namespace cq {

// The thread screen's title row: the title in bold, centred, on the tab
// bar's tint.
class PostTableTopicCell : public kit::TableTextItemCell {
public:
    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void layoutSubviews() override;
    std::string typeName() const override { return "PostTableTopicCell"; }
};

}
