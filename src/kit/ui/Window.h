#pragma once

#include "kit/base/Device.h"
#include "kit/ui/View.h"

#include <memory>
#include <vector>

namespace kit {

class AlertView;
class ActionSheet;
class Popover;
class NavigationController;
class ViewController;

// The one window: the root screen, the stack of modal screens above it, and
// the alerts, action sheets and pop-overs being shown, so that tests and the
// presenter find them.
class Window : public View {
public:
    Window();

    // The shared window; made on first use. Tests start each case afresh.
    static std::shared_ptr<Window> shared();
    static void setShared(std::shared_ptr<Window> window);
    static void resetShared();

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    // The old root disappears and the new one appears while the window is visible.
    void setRootViewController(std::shared_ptr<ViewController> vc);
    void makeKeyAndVisible();
    bool isVisible() const { return visible_; }

    // Modal screens, bottom first.
    const std::vector<std::shared_ptr<ViewController>>& modalViewControllers() const { return modals_; }
    // The top modal screen, else the root.
    std::shared_ptr<ViewController> topViewController() const;
    // Where a new screen is pushed: the navigation controller the user is in.
    // From the top screen down: a tab bar gives its selected tab, a
    // navigation controller its top screen; the deepest navigation
    // controller met wins. A modal screen above the root wins over the root.
    std::shared_ptr<NavigationController> visibleNavigationController() const;
    // The screen the user sees: the top of visibleNavigationController(), or
    // the top screen when no navigation controller is met.
    std::shared_ptr<ViewController> visibleViewController() const;

    // Turns the device when the visible screens allow it, with the rotation
    // calls down the visible chain. Answers whether it turned.
    bool rotateTo(Orientation orientation, double duration = 0.3);

    // Alerts, action sheets and pop-overs register themselves while shown.
    void addPresented(std::shared_ptr<Object> object);
    void removePresented(const Object* object);
    const std::vector<std::shared_ptr<Object>>& presented() const { return presented_; }
    template<class T>
    std::vector<std::shared_ptr<T>> presentedOf() const
    {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& o : presented_)
            if (auto t = std::dynamic_pointer_cast<T>(o)) out.push_back(t);
        return out;
    }
    // The newest of each kind, or null.
    std::shared_ptr<AlertView> topAlert() const;
    std::shared_ptr<ActionSheet> topActionSheet() const;
    std::shared_ptr<Popover> topPopover() const;
    // Dismisses every alert, sheet and pop-over without pressing a button.
    void dismissAllPresented();

    std::string typeName() const override { return "Window"; }
    // The controller tree, the modal stack and the presented objects, then the view tree.
    std::string describeScreens() const;

private:
    friend class ViewController;
    friend class View;
    void presentModal(const std::shared_ptr<ViewController>& presenter, const std::shared_ptr<ViewController>& vc, bool animated);
    // Removes `vc` and every modal above it.
    void dismissModal(const ViewController* vc, bool animated);
    std::shared_ptr<ViewController> coveredBy(std::size_t modalIndex) const;
    bool holdsModal(const ViewController* vc) const;
    static bool covers(const ViewController& modal);

    std::shared_ptr<ViewController> root_;
    std::vector<std::shared_ptr<ViewController>> modals_;
    std::vector<std::shared_ptr<Object>> presented_;
    std::weak_ptr<View> firstResponder_;
    bool visible_ = false;
};

}
