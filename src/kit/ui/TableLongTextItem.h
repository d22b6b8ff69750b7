#pragma once

#include "kit/ui/TableTextItem.h"

namespace kit {

// A text of any length, wrapped over as many lines as it needs.
class TableLongTextItem : public TableTextItem {
public:
    using TableTextItem::TableTextItem;
    static std::shared_ptr<TableLongTextItem> make(std::string text, std::string url = {}, std::string accessoryURL = {})
    {
        return std::make_shared<TableLongTextItem>(std::move(text), std::move(url), std::move(accessoryURL));
    }

    std::string typeName() const override { return "TableLongTextItem"; }
};

}
