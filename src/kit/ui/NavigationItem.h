#pragma once

#include "kit/ui/Display.h"
#include "kit/base/Value.h"
#include "kit/ui/BarButtonItem.h"

#include <memory>
#include <string>

namespace kit {

class View;

// What a screen shows in the navigation bar while it is on top.
class NavigationItem : public Object {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string t)
    {
        if (t == title_) return;
        title_ = std::move(t);
        Display::setNeeded();
    }
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> v)
    {
        titleView_ = std::move(v);
        Display::setNeeded();
    }

    const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    // The item shown on the next screen's back button, when set.
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item)
    {
        back_ = std::move(item);
        Display::setNeeded();
    }

    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides, bool animated = false);
    // Whether the last change of a bar item or the back button asked to animate.
    bool lastChangeAnimated() const { return lastAnimated_; }

private:
    std::string title_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<BarButtonItem> left_;
    std::shared_ptr<BarButtonItem> right_;
    std::shared_ptr<BarButtonItem> back_;
    bool hidesBackButton_ = false;
    bool lastAnimated_ = false;
};

}
