#pragma once

#include "kit/base/Device.h"
#include "kit/base/Value.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

class NavigationController;
class TabBarController;

enum class ModalPresentationStyle { FullScreen, PageSheet, FormSheet, CurrentContext };

// A screen. Its view is made on first use (loadView, then viewDidLoad).
// The appearance calls come from its container, the window, modal
// presentation and dismissal; each arrives once per change and in the
// platform's order: will-disappear of the old, will-appear of the new,
// did-disappear of the old, did-appear of the new.
class ViewController : public Object {
public:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    ViewController();
    ~ViewController() override;

    // Loads the view on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);

    // The default makes a plain view with the screen's size.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }

    // Rotation hooks. The default allows portrait only, as the platform did.
    virtual bool shouldAutorotateToInterfaceOrientation(Orientation o) { return o == Orientation::Portrait; }
    virtual void willRotateToInterfaceOrientation(Orientation to, double duration) { (void)to, (void)duration; }
    virtual void didRotateFromInterfaceOrientation(Orientation from) { (void)from; }
    Orientation interfaceOrientation() const;

    Appearance appearance() const { return appearance_; }
    // Appeared or appearing.
    bool isVisible() const { return appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing; }

    // Setting the title also titles the navigation item and the tab bar item.
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    NavigationItem& navigationItem() { return *navigationItem_; }
    const NavigationItem& navigationItem() const { return *navigationItem_; }
    // Made on first use, titled with the screen's title.
    const std::shared_ptr<TabBarItem>& tabBarItem();
    void setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool on) { hidesBottomBarWhenPushed_ = on; }
    // The items a navigation controller's toolbar shows while this screen is
    // on top and the toolbar is not hidden.
    const std::vector<std::shared_ptr<BarButtonItem>>& toolbarItems() const { return toolbarItems_; }
    void setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items) { toolbarItems_ = std::move(items); }
    Size contentSizeForViewInPopover() const { return popoverSize_; }
    void setContentSizeForViewInPopover(Size s) { popoverSize_ = s; }
    ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle s) { modalStyle_ = s; }

    // The nearest containers (not through modal presentation).
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;
    // The container, or for a modal screen the screen that presented it.
    std::shared_ptr<ViewController> parentViewController() const;
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
    // The screen this one presented and that is still up.
    std::shared_ptr<ViewController> modalViewController() const { return modal_.lock(); }

    // Modal screens live on the shared window's modal stack.
    void presentModalViewController(const std::shared_ptr<ViewController>& vc, bool animated);
    // Dismisses the screen this one presented (and any above it), or this
    // screen itself when it is modal and presented nothing.
    void dismissModalViewController(bool animated);

    // The screens that appear and disappear with this one: a navigation
    // controller's top, a tab bar controller's selected tab.
    virtual std::vector<std::shared_ptr<ViewController>> visibleChildren() const { return {}; }

    // Appearance drivers for containers, the window and tests. Each is a
    // no-op unless the screen is in the matching state, so a call never
    // arrives twice. They pass on to visibleChildren().
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // Loads this view and those of the visible children, so incoming
    // screens load before anything disappears, as on the platform.
    void loadVisibleViews();
    // Both halves at once.
    void appear(bool animated);
    void disappear(bool animated);

    // The screen with its containers and children, for tests and presenters.
    std::string describe() const;
    virtual std::string typeName() const { return "ViewController"; }

protected:
    friend class NavigationController;
    friend class TabBarController;
    friend class Window;
    void setParent(const std::shared_ptr<ViewController>& parent) { parent_ = parent; }
    void clearParent() { parent_.reset(); }
    std::shared_ptr<ViewController> selfController();
    virtual void describeInto(std::string& out, int depth) const;
    // For containers: moves the appearance from one child to another,
    // according to the container's own state.
    void transitionChild(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to, bool animated);
    // A screen another container (or the window's modal stack) holds.
    bool isOwnedElsewhere(const ViewController* container) const;

private:
    std::shared_ptr<View> view_;
    std::string title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::shared_ptr<TabBarItem> tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;
    std::vector<std::shared_ptr<BarButtonItem>> toolbarItems_;
    Size popoverSize_ { 320, 1100 };
    ModalPresentationStyle modalStyle_ = ModalPresentationStyle::FullScreen;
    Appearance appearance_ = Appearance::Disappeared;
    bool lastAnimated_ = false;
    std::weak_ptr<ViewController> parent_;
    std::weak_ptr<ViewController> presenting_;
    std::weak_ptr<ViewController> modal_;
};

}
