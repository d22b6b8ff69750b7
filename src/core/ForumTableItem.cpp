/*
 * Builds a ForumTableItem from its caption, image address and URL; the large-image flag stays off
 * and the forum id stays 0.
 */
#include "core/ForumTableItem.h"

namespace cq {

std::shared_ptr<ForumTableItem> ForumTableItem::itemWithCaption(std::string caption, std::string imageURL, std::string URL)
{
    auto item = std::make_shared<ForumTableItem>();
    item->setCaption(std::move(caption));
    item->setImageURL(std::move(imageURL));
    item->setURL(std::move(URL));
    return item;
}

}
