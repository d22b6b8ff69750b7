/*
 * Holds the title, image, optional text badge, tag and enabled flag of one tab bar entry. The
 * setters for title, badge and enabled state store the value and call Display::setNeeded only when
 * it changes, so repeating an equal value costs no redraw. The image and tag setters store their
 * value without requesting a redraw.
 */
#pragma once

#include "kit/ui/Display.h"
#include "kit/base/Value.h"

#include <optional>
#include <string>

namespace kit {

// A screen's entry in a tab bar. The badge is text, absent for none.
class TabBarItem : public Object {
public:
    TabBarItem() = default;
    TabBarItem(std::string title, std::string image, int tag = 0)
        : title_(std::move(title))
        , image_(std::move(image))
        , tag_(tag)
    {
    }

    const std::string& title() const { return title_; }
    void setTitle(std::string t)
    {
        if (t == title_) return;
        title_ = std::move(t);
        Display::setNeeded();
    }
    // Image name or "bundle://" URL.
    const std::string& image() const { return image_; }
    void setImage(std::string name) { image_ = std::move(name); }
    const std::optional<std::string>& badgeValue() const { return badge_; }
    // An absent badge and an empty string compare unequal, so switching between them counts as a
    // change and requests a redraw.
    void setBadgeValue(std::optional<std::string> badge)
    {
        if (badge == badge_) return;
        badge_ = std::move(badge);
        Display::setNeeded();
    }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on)
    {
        if (on == enabled_) return;
        enabled_ = on;
        Display::setNeeded();
    }

private:
    std::string title_;
    std::string image_;
    std::optional<std::string> badge_;
    int tag_ = 0;
    bool enabled_ = true;
};

}
