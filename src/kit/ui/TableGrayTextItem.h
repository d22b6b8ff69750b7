/*
 * A TableTextItem kind for small grey wrapped notes. It adds nothing but its type name and a
 * shared-pointer factory that takes the text and URLs.
 */
#pragma once

#include "kit/ui/TableTextItem.h"

namespace kit {

// A short note in small grey type, wrapped.
class TableGrayTextItem : public TableTextItem {
public:
    using TableTextItem::TableTextItem;
    static std::shared_ptr<TableGrayTextItem> make(std::string text, std::string url = {}, std::string accessoryURL = {})
    {
        return std::make_shared<TableGrayTextItem>(std::move(text), std::move(url), std::move(accessoryURL));
    }

    std::string typeName() const override { return "TableGrayTextItem"; }
};

}
