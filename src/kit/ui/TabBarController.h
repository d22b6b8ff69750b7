#pragma once

#include "kit/ui/Color.h"
#include "kit/ui/ViewController.h"

#include <memory>
#include <optional>
#include <vector>

namespace kit {

class NavigationController;
class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(TabBarController&, ViewController&) { return true; }
    virtual void tabBarControllerDidSelectViewController(TabBarController&, ViewController&) { }
    // The user finished rearranging the tabs; `changed` tells whether the order differs.
    virtual void tabBarControllerDidEndCustomizingViewControllers(TabBarController&,
        const std::vector<std::shared_ptr<ViewController>>& viewControllers, bool changed)
    {
        (void)viewControllers, (void)changed;
    }
};

// Screens as tabs. Past `maxVisibleTabs` the platform gathered the rest in
// a "More" list; its navigation bar tint is kept here.
class TabBarController : public ViewController {
public:
    static constexpr int maxVisibleTabs = 5;

    TabBarController() = default;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
    // Replaces the tabs. Screens already inside another container are
    // skipped. The selection keeps its screen when it stays, else the first tab.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated = false);

    // Puts `replacement` in the place of the tab `old`, selected when `old`
    // was. False, with nothing changed, when `old` is no tab here or
    // `replacement` cannot be one.
    bool replaceViewController(const ViewController& old, std::shared_ptr<ViewController> replacement);

    // -1 when there are no tabs.
    int selectedIndex() const { return selected_; }
    // Out-of-range indexes are ignored. Code changes do not tell the delegate.
    void setSelectedIndex(int index);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const ViewController* vc);
    // Simulates the user's tap on a tab: asks the delegate, selects, tells
    // it. Tapping the selected tab takes its navigation stack to the root.
    bool tapTab(int index);

    std::weak_ptr<TabBarControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TabBarControllerDelegate> d) { delegate_ = std::move(d); }

    // The user's rearranging: begin, move tabs, end. The delegate hears the end.
    void beginCustomizing();
    bool isCustomizing() const { return customizing_; }
    void moveTab(int from, int to);
    void endCustomizing();
    // All three at once, to a given order of the same screens.
    bool customize(const std::vector<std::shared_ptr<ViewController>>& order);

    // The "More" list's navigation bar tint.
    const std::optional<Color>& moreNavigationBarTint() const { return moreTint_; }
    void setMoreNavigationBarTint(std::optional<Color> c) { moreTint_ = c; }
    const std::optional<Color>& tabBarTint() const { return tabTint_; }
    void setTabBarTint(std::optional<Color> c) { tabTint_ = c; }
    // Whether the selected tab's stack hides the bar.
    bool isTabBarHidden() const;

    // Every tab must agree, as on the platform.
    bool shouldAutorotateToInterfaceOrientation(Orientation o) override;
    std::vector<std::shared_ptr<ViewController>> visibleChildren() const override;
    std::string typeName() const override { return "TabBarController"; }

protected:
    void describeInto(std::string& out, int depth) const override;

private:
    void switchTo(int index, bool animated);

    std::vector<std::shared_ptr<ViewController>> tabs_;
    std::vector<std::shared_ptr<ViewController>> orderAtBegin_;
    int selected_ = -1;
    bool customizing_ = false;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
    std::optional<Color> moreTint_;
    std::optional<Color> tabTint_;
};

}
