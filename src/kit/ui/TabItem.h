/*
 * Holds one tab's title, icon name and numeric badge. Changing the title or badge number to a new
 * value asks Display for a redraw; equal values and icon changes do not.
 */
#pragma once

#include "kit/ui/Display.h"
#include "kit/base/Value.h"

#include <string>

namespace kit {

// One tab of a tab strip. Strips compare their items by identity.
class TabItem : public Object {
public:
    explicit TabItem(std::string title = {})
        : title_(std::move(title))
    {
    }

    const std::string& title() const { return title_; }
    void setTitle(std::string t)
    {
        if (t == title_) return;
        title_ = std::move(t);
        Display::setNeeded();
    }
    const std::string& icon() const { return icon_; }
    void setIcon(std::string name) { icon_ = std::move(name); }
    int badgeNumber() const { return badge_; }
    void setBadgeNumber(int n)
    {
        if (n == badge_) return;
        badge_ = n;
        Display::setNeeded();
    }

private:
    std::string title_;
    std::string icon_;
    // Zero until set, so setBadgeNumber(0) on a fresh item is no change and requests no redraw.
    int badge_ = 0;
};

}
