#include "kit/ui/NavigationItem.h"

namespace kit {

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated)
{
    left_ = std::move(item);
    lastAnimated_ = animated;
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated)
{
    right_ = std::move(item);
    lastAnimated_ = animated;
}

void NavigationItem::setHidesBackButton(bool hides, bool animated)
{
    hidesBackButton_ = hides;
    lastAnimated_ = animated;
}

}
