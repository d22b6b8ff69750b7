#pragma once

#include "kit/ui/ScrollView.h"
#include "kit/ui/TabItem.h"

#include <memory>
#include <vector>

namespace kit {

class TabStrip;

class TabStripDelegate {
public:
    virtual ~TabStripDelegate() = default;
    // The selected index changed, by a tap or by code.
    virtual void tabBar(TabStrip& strip, int tabSelected) = 0;
};

// A horizontally scrolling row of selectable tabs. The delegate hears every
// change of the selected index, whether by a tap or by code, and nothing
// when the index stays.
class TabStrip : public ScrollView {
public:
    explicit TabStrip(Rect frame = {});

    const std::vector<std::shared_ptr<TabItem>>& items() const { return items_; }
    // Keeps the selected index, or silently makes it 0 when it lies past the
    // new items.
    void setItems(std::vector<std::shared_ptr<TabItem>> items);
    // Whether two lists hold the same item objects in the same order.
    static bool sameItems(const std::vector<std::shared_ptr<TabItem>>& a, const std::vector<std::shared_ptr<TabItem>>& b);

    int selectedTabIndex() const { return selected_; }
    // Indexes outside the items are ignored.
    void setSelectedTabIndex(int index);
    // Null when the index lies outside the items.
    std::shared_ptr<TabItem> selectedTabItem() const;
    // Selects the item by identity; unknown items are ignored.
    void setSelectedTabItem(const TabItem* item);
    // The user's tap on a tab.
    bool tapTab(int index);

    std::weak_ptr<TabStripDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TabStripDelegate> d) { delegate_ = std::move(d); }

    std::string typeName() const override { return "TabStrip"; }

protected:
    std::string describeDetails() const override;

private:
    std::vector<std::shared_ptr<TabItem>> items_;
    int selected_ = 0;
    std::weak_ptr<TabStripDelegate> delegate_;
};

}
