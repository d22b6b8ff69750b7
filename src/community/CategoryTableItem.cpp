#include "community/CategoryTableItem.h"

namespace cq {

// The URL is set through the base item's setter. A query that is not an object makes this a
// category row.
std::shared_ptr<CategoryTableItem> CategoryTableItem::itemWithName(std::string name, std::string desc,
    std::optional<std::string> iconURL, std::string URL, kit::Value query)
{
    auto item = std::make_shared<CategoryTableItem>();
    item->catName_ = std::move(name);
    item->catDesc_ = std::move(desc);
    item->catIconURL_ = std::move(iconURL);
    item->setURL(std::move(URL));
    item->query_ = std::move(query);
    return item;
}

}
