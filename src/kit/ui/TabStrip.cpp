/*
 * Keeps the strip's item list and selected index consistent and reports selection changes to a
 * weakly held delegate. Code and taps both reach setSelectedTabIndex, the only path that notifies
 * the delegate; setItems resets an out-of-range index without telling it.
 */
#include "kit/ui/TabStrip.h"

namespace kit {

TabStrip::TabStrip(Rect frame)
    : ScrollView(frame)
{
}

bool TabStrip::sameItems(const std::vector<std::shared_ptr<TabItem>>& a, const std::vector<std::shared_ptr<TabItem>>& b)
{
    return a == b; // shared_ptr equality compares the objects' addresses
}

void TabStrip::setItems(std::vector<std::shared_ptr<TabItem>> items)
{
    setNeedsDisplay();
    items_ = std::move(items);
    // An index past the new list falls back to 0. With an empty list the index is 0 though no item
    // exists, and selectedTabItem answers null.
    if (selected_ >= static_cast<int>(items_.size())) selected_ = 0;
}

void TabStrip::setSelectedTabIndex(int index)
{
    setNeedsDisplay();
    if (index < 0 || index >= static_cast<int>(items_.size()) || index == selected_) return;
    selected_ = index;
    // Holds the strip alive while the delegate runs, in case the callback drops the strip's last
    // owner.
    auto keep = weak_from_this().lock();
    if (auto d = delegate_.lock()) d->tabBar(*this, index);
}

std::shared_ptr<TabItem> TabStrip::selectedTabItem() const
{
    if (selected_ < 0 || selected_ >= static_cast<int>(items_.size())) return nullptr;
    return items_[static_cast<std::size_t>(selected_)];
}

void TabStrip::setSelectedTabItem(const TabItem* item)
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return setSelectedTabIndex(static_cast<int>(i));
}

bool TabStrip::tapTab(int index)
{
    if (index < 0 || index >= static_cast<int>(items_.size()) || isHiddenInTree()) return false;
    setSelectedTabIndex(index);
    return true;
}

std::string TabStrip::describeDetails() const
{
    std::string s = "[";
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i) s += " | ";
        // With titles A and B and index 1 selected, this yields "[A | *B]".
        if (static_cast<int>(i) == selected_) s += "*";
        s += items_[i]->title();
    }
    return s + "]";
}

}
