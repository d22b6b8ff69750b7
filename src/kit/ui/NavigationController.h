#pragma once

#include "kit/ui/Color.h"
#include "kit/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {

// A stack of screens under a navigation bar. Animations are recorded, never
// run: every change completes at once, with the appearance calls in order
// when the controller itself is visible.
class NavigationController : public ViewController {
public:
    enum class Operation { None, Push, Pop, PopTo, PopToRoot, Set };
    enum class BarStyle { Default, Black, BlackTranslucent };

    NavigationController() = default;
    static std::shared_ptr<NavigationController> withRoot(std::shared_ptr<ViewController> root);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const;
    // The top screen, or a modal screen it presented.
    std::shared_ptr<ViewController> visibleViewController() const;
    std::shared_ptr<ViewController> rootViewController() const;

    // Refuses (answers false) a null screen, a navigation controller, and a
    // screen that is already on this or another stack or inside a tab bar.
    bool pushViewController(const std::shared_ptr<ViewController>& vc, bool animated);
    // Never pops the root; answers the popped screen.
    std::shared_ptr<ViewController> popViewController(bool animated);
    // Answers the popped screens; nothing when `vc` is not on the stack.
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* vc, bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    // Replaces the stack. Screens held by another container are skipped, as
    // are repeats.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated);

    // Called after every change of the stack (a push, a pop, a new stack),
    // once the appearance calls are done. One watcher: the navigator that
    // saves the stack as the user leaves it.
    void setStackWatcher(std::function<void()> watcher) { stackWatcher_ = std::move(watcher); }

    // The last change and whether it asked to animate.
    Operation lastOperation() const { return lastOperation_; }
    bool lastAnimated() const { return lastAnimated_; }

    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool lastBarChangeAnimated() const { return lastBarAnimated_; }
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> c) { tint_ = c; }
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle s) { barStyle_ = s; }
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false) { toolbarHidden_ = hidden, lastBarAnimated_ = animated; }

    // Whether any pushed screen (not the root) asks to hide a tab bar below.
    bool hidesBottomBar() const;
    // Whether the bar would show a back button for the top screen.
    bool showsBackButton() const;

    // The top screen decides.
    bool shouldAutorotateToInterfaceOrientation(Orientation o) override;
    std::vector<std::shared_ptr<ViewController>> visibleChildren() const override;
    std::string typeName() const override { return "NavigationController"; }

protected:
    void describeInto(std::string& out, int depth) const override;

private:
    bool canTake(const ViewController& vc) const;
    void adopt(const std::shared_ptr<ViewController>& vc);
    void release(const std::shared_ptr<ViewController>& vc);
    // Replaces the stack and runs the appearance calls when the top changed.
    void changeStack(std::vector<std::shared_ptr<ViewController>> next, Operation op, bool animated);

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::function<void()> stackWatcher_;
    Operation lastOperation_ = Operation::None;
    bool lastAnimated_ = false;
    bool barHidden_ = false;
    bool lastBarAnimated_ = false;
    bool toolbarHidden_ = true;
    std::optional<Color> tint_;
    BarStyle barStyle_ = BarStyle::Default;
};

}
