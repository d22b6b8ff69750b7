/*
 * Manages child screens shown one at a time. tabs_ holds their order and selected_ indexes the
 * shown one. Each selection change goes through transitionChild with the old and new screens.
 * Screens entering the list get this controller as parent, and leaving screens are unparented only
 * if their parent is still here. Customizing snapshots the order at its start and compares at its
 * end to tell the delegate whether it changed, while tapTab wraps selection in the delegate's
 * should and did calls.
 */
#include "kit/ui/TabBarController.h"
#include "kit/ui/Display.h"

#include "kit/ui/NavigationController.h"

#include <algorithm>
#include <utility>

namespace kit {

namespace {

    // Whether the view is in the screen's view or in that of a child it shows.
    bool shows(ViewController& screen, const View& view)
    {
        // The root view is checked only when loaded; the search then recurses into each child the
        // screen currently shows.
        if (screen.isViewLoaded()) {
            const auto root = screen.view();
            if (root.get() == &view || view.isDescendantOf(root.get())) return true;
        }
        for (const auto& child : screen.visibleChildren())
            if (child && shows(*child, view)) return true;
        return false;
    }

}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated)
{
    Display::setNeeded();
    auto keep = selfController();
    std::vector<std::shared_ptr<ViewController>> next;
    for (auto& vc : vcs) {
        // Skips nulls, this controller, repeats (the first copy stays) and screens owned
        // elsewhere. For example, [A, null, A, B] becomes [A, B].
        if (!vc || vc.get() == this || std::find(next.begin(), next.end(), vc) != next.end()) continue;
        if (vc->isOwnedElsewhere(this)) continue;
        next.push_back(std::move(vc));
    }
    auto from = selectedViewController();
    // The old list is kept so that screens dropped from it can be unparented after the swap.
    auto old = std::move(tabs_);
    tabs_ = std::move(next);
    for (const auto& vc : old)
        if (std::find(tabs_.begin(), tabs_.end(), vc) == tabs_.end() && vc->parent_.lock().get() == this) vc->clearParent();
    for (const auto& vc : tabs_) vc->setParent(keep);
    auto it = std::find(tabs_.begin(), tabs_.end(), from);
    // The selection follows its screen. With B selected and new tabs [B, C], the index is 0; if B
    // is gone it falls to 0, or to -1 when there are no tabs.
    selected_ = it != tabs_.end() ? static_cast<int>(it - tabs_.begin()) : (tabs_.empty() ? -1 : 0);
    transitionChild(from, selectedViewController(), animated);
}

bool TabBarController::replaceViewController(const ViewController& old, std::shared_ptr<ViewController> replacement)
{
    auto it = std::find_if(tabs_.begin(), tabs_.end(), [&old](const auto& t) { return t.get() == &old; });
    if (it == tabs_.end() || !replacement || replacement.get() == this
        || std::find(tabs_.begin(), tabs_.end(), replacement) != tabs_.end() || replacement->isOwnedElsewhere(this))
        return false;
    auto keep = selfController();
    // Computed before the swap, while `it` still names the old screen.
    const bool selected = it - tabs_.begin() == selected_;
    auto gone = std::exchange(*it, replacement);
    if (gone->parent_.lock().get() == this) gone->clearParent();
    replacement->setParent(keep);
    // The views change only when the replaced tab was the shown one, and then without animation.
    if (selected) transitionChild(gone, replacement, false);
    return true;
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const
{
    if (selected_ < 0 || selected_ >= static_cast<int>(tabs_.size())) return nullptr;
    return tabs_[static_cast<std::size_t>(selected_)];
}

void TabBarController::setSelectedIndex(int index)
{
    Display::setNeeded();
    // Stops when the index equals the current one, so reselecting causes no transition.
    if (index < 0 || index >= static_cast<int>(tabs_.size()) || index == selected_) return;
    switchTo(index, false);
}

void TabBarController::setSelectedViewController(const ViewController* vc)
{
    // A screen that is not a tab here is ignored.
    auto it = std::find_if(tabs_.begin(), tabs_.end(), [vc](const auto& t) { return t.get() == vc; });
    if (it != tabs_.end()) setSelectedIndex(static_cast<int>(it - tabs_.begin()));
}

void TabBarController::switchTo(int index, bool animated)
{
    auto keep = selfController();
    auto from = selectedViewController();
    // The keyboard goes with the tab it was typing in: keys typed on the
    // new tab must not land in a field that is no longer shown.
    if (auto responder = View::firstResponder(); responder && from && shows(*from, *responder)) {
        responder->endEditing(true);
    }
    // Set before the transition so that selectedViewController already returns the new screen.
    selected_ = index;
    transitionChild(from, selectedViewController(), animated);
}

bool TabBarController::tapTab(int index)
{
    if (index < 0 || index >= static_cast<int>(tabs_.size())) return false;
    auto keep = selfController();
    auto vc = tabs_[static_cast<std::size_t>(index)];
    auto d = delegate_.lock();
    if (d && !d->tabBarControllerShouldSelectViewController(*this, *vc)) return false;
    // Re-tapping the selected tab pops a navigation stack to its root; any other screen is left as
    // is, yet the delegate still hears the selection.
    if (index == selected_) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) nav->popToRootViewController(true);
    } else {
        switchTo(index, false);
    }
    // The delegate is locked again because it may have been replaced or released during the
    // switch.
    if (auto d2 = delegate_.lock()) d2->tabBarControllerDidSelectViewController(*this, *vc);
    return true;
}

void TabBarController::beginCustomizing()
{
    customizing_ = true;
    // The starting order is kept so that endCustomizing can tell whether anything moved.
    orderAtBegin_ = tabs_;
}

void TabBarController::moveTab(int from, int to)
{
    const int n = static_cast<int>(tabs_.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    auto selected = selectedViewController();
    auto vc = tabs_[static_cast<std::size_t>(from)];
    tabs_.erase(tabs_.begin() + from);
    tabs_.insert(tabs_.begin() + to, vc);
    // The selection follows its screen. Tabs [A, B, C] with B selected, after moving 0 to 2,
    // become [B, C, A] with index 0.
    selected_ = static_cast<int>(std::find(tabs_.begin(), tabs_.end(), selected) - tabs_.begin());
}

void TabBarController::endCustomizing()
{
    if (!customizing_) return;
    customizing_ = false;
    // Compares the final order only, so moving a tab away and back reports no change.
    const bool changed = orderAtBegin_ != tabs_;
    orderAtBegin_.clear();
    auto keep = selfController();
    if (auto d = delegate_.lock()) d->tabBarControllerDidEndCustomizingViewControllers(*this, tabs_, changed);
}

bool TabBarController::customize(const std::vector<std::shared_ptr<ViewController>>& order)
{
    // The order must hold the same screens, as many times each, in any arrangement.
    if (order.size() != tabs_.size() || !std::is_permutation(order.begin(), order.end(), tabs_.begin())) return false;
    beginCustomizing();
    auto selected = selectedViewController();
    tabs_ = order;
    selected_ = static_cast<int>(std::find(tabs_.begin(), tabs_.end(), selected) - tabs_.begin());
    endCustomizing();
    return true;
}

bool TabBarController::isTabBarHidden() const
{
    auto nav = std::dynamic_pointer_cast<NavigationController>(selectedViewController());
    // Hidden only when the selected tab is a navigation controller that hides the bottom bar.
    return nav && nav->hidesBottomBar();
}

bool TabBarController::shouldAutorotateToInterfaceOrientation(Orientation o)
{
    // With no tabs the base rule applies; otherwise one refusing tab refuses for all.
    if (tabs_.empty()) return ViewController::shouldAutorotateToInterfaceOrientation(o);
    return std::all_of(tabs_.begin(), tabs_.end(), [o](const auto& vc) { return vc->shouldAutorotateToInterfaceOrientation(o); });
}

std::vector<std::shared_ptr<ViewController>> TabBarController::visibleChildren() const
{
    // Only the selected tab counts as shown; empty when there is none.
    if (auto vc = selectedViewController()) return { vc };
    return {};
}

void TabBarController::describeInto(std::string& out, int depth) const
{
    ViewController::describeInto(out, depth);
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        std::string one;
        tabs_[i]->describeInto(one, depth + 1);
        // The marker goes at the end of the tab's first line, before its children's lines.
        if (static_cast<int>(i) == selected_) one.insert(one.find('\n'), " [selected]");
        if (auto& badge = tabs_[i]->tabBarItem()->badgeValue()) one.insert(one.find('\n'), " badge=" + *badge);
        out += one;
    }
}

}
