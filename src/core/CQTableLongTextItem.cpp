/*
 * Two factories for long-text rows: the first sets only the caption, and the second builds on it
 * and also sets the URL.
 */
#include "core/CQTableLongTextItem.h"

namespace cq {

std::shared_ptr<CQTableLongTextItem> CQTableLongTextItem::itemWithCaption(std::optional<std::string> caption)
{
    auto item = std::make_shared<CQTableLongTextItem>();
    item->setCaption(std::move(caption));
    return item;
}

std::shared_ptr<CQTableLongTextItem> CQTableLongTextItem::itemWithCaption(std::optional<std::string> caption, std::string URL)
{
    auto item = itemWithCaption(std::move(caption));
    item->setURL(std::move(URL));
    return item;
}

}
