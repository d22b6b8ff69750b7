#pragma once

#include "kit/ui/TableButtonItem.h"

namespace cq {

// The thread screen's button rows ("View Poll", the jump to the forum). A
// class of its own so that it gets its own cell.
class PostTableButton : public kit::TableButtonItem {
public:
    using kit::TableButtonItem::TableButtonItem;
    static std::shared_ptr<PostTableButton> itemWithText(std::string text, std::string URL)
    {
        return std::make_shared<PostTableButton>(std::move(text), std::move(URL));
    }

    std::string typeName() const override { return "PostTableButton"; }
};

}
