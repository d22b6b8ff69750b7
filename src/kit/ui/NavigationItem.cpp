/*
 * Defines the NavigationItem setters that take an animated flag: each calls Display::setNeeded,
 * stores the new value and records the flag so lastChangeAnimated can report it.
 */
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Display.h"

namespace kit {

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated)
{
    Display::setNeeded();
    left_ = std::move(item);
    lastAnimated_ = animated;
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated)
{
    Display::setNeeded();
    right_ = std::move(item);
    lastAnimated_ = animated;
}

void NavigationItem::setHidesBackButton(bool hides, bool animated)
{
    Display::setNeeded();
    hidesBackButton_ = hides;
    lastAnimated_ = animated;
}

}
