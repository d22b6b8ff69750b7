#pragma once

#include "kit/ui/TableTextItem.h"

namespace cq {

// The thread screen's title row: the thread's title, opening its web link.
// A class of its own so that it gets its own cell.
class PostTableTopicItem : public kit::TableTextItem {
public:
    using kit::TableTextItem::TableTextItem;
    static std::shared_ptr<PostTableTopicItem> itemWithText(std::string text, std::string URL)
    {
        return std::make_shared<PostTableTopicItem>(std::move(text), std::move(URL));
    }

    std::string typeName() const override { return "PostTableTopicItem"; }
};

}
