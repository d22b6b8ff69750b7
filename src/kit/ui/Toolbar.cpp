/*
 * Implements the toolbar's title lookup and description: items are scanned in order, and null
 * items are skipped by both, as are spaces when describing.
 */
#include "kit/ui/Toolbar.h"

namespace kit {

Toolbar::Toolbar(Rect frame)
    : View(frame)
{
}

std::shared_ptr<BarButtonItem> Toolbar::itemTitled(const std::string& title) const
{
    for (const auto& item : items_)
        if (item && item->displayTitle() == title) return item;
    return nullptr;
}

std::string Toolbar::describeDetails() const
{
    std::string s;
    for (const auto& item : items_) {
        if (!item || item->isSpace()) continue;
        if (!s.empty()) s += " ";
        s += item->describe();
    }
    return s;
}

}
