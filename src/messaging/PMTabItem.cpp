/*
 * Builds folder tabs, each holding a title and the folder id that the message list sends as
 * "folderid".
 */
#include "messaging/PMTabItem.h"

namespace cq {

PMTabItem::PMTabItem(std::string title, int folder)
    : kit::TabItem(std::move(title))
    , folder_(folder)
{
}

std::shared_ptr<PMTabItem> PMTabItem::initWithTitle(std::string title, int folder)
{
    return std::make_shared<PMTabItem>(std::move(title), folder);
}

}
