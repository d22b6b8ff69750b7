#pragma once

#include "kit/base/Value.h"
#include "kit/ui/Geometry.h"

#include <memory>

namespace kit {

class BarButtonItem;
class Popover;
class View;
class ViewController;
class Window;

class PopoverDelegate {
public:
    virtual ~PopoverDelegate() = default;
    // Asked only when the user taps outside; code that dismisses asks nobody.
    virtual bool popoverControllerShouldDismissPopover(Popover&) { return true; }
    virtual void popoverControllerDidDismissPopover(Popover&) { }
};

// A tablet pop-over holding a screen. Its screen appears and disappears with it.
class Popover : public Object {
public:
    enum class Anchor { None, Rect, BarButtonItem };

    explicit Popover(std::shared_ptr<ViewController> content);
    static std::shared_ptr<Popover> make(std::shared_ptr<ViewController> content);

    const std::shared_ptr<ViewController>& contentViewController() const { return content_; }
    void setContentViewController(std::shared_ptr<ViewController> vc, bool animated = false);
    // Zero: the screen's own popover size.
    Size popoverContentSize() const;
    void setPopoverContentSize(Size s, bool animated = false) { size_ = s, (void)animated; }

    std::weak_ptr<PopoverDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<PopoverDelegate> d) { delegate_ = std::move(d); }

    void presentFromRect(const Rect& rect, const std::shared_ptr<View>& inView, bool animated);
    void presentFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated);
    bool isPopoverVisible() const { return visible_; }
    Anchor anchor() const { return anchor_; }
    const Rect& anchorRect() const { return anchorRect_; }
    std::shared_ptr<View> anchorView() const { return anchorView_.lock(); }
    std::shared_ptr<BarButtonItem> anchorItem() const { return anchorItem_.lock(); }
    bool shownAnimated() const { return animated_; }

    // Code's dismissal: no delegate call, as on the platform.
    void dismiss(bool animated);
    // The user's tap outside: asks shouldDismiss, then dismisses and tells didDismiss.
    bool tapOutside();

    std::string describe() const;

private:
    void present(Anchor anchor, bool animated);

    std::shared_ptr<ViewController> content_;
    Size size_;
    std::weak_ptr<PopoverDelegate> delegate_;
    bool visible_ = false;
    Anchor anchor_ = Anchor::None;
    Rect anchorRect_;
    std::weak_ptr<View> anchorView_;
    std::weak_ptr<BarButtonItem> anchorItem_;
    bool animated_ = false;
    // The window shown in; a pop-over going away with it (at exit) leaves it be.
    std::weak_ptr<Window> window_;
};

}
