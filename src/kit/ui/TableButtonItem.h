#pragma once

#include "kit/ui/TableTextItem.h"

namespace kit {

// A row that reads as a button: centred text that opens its URL.
class TableButtonItem : public TableTextItem {
public:
    using TableTextItem::TableTextItem;
    static std::shared_ptr<TableButtonItem> make(std::string text, std::string url = {}, std::string accessoryURL = {})
    {
        return std::make_shared<TableButtonItem>(std::move(text), std::move(url), std::move(accessoryURL));
    }

    std::string typeName() const override { return "TableButtonItem"; }
};

}
