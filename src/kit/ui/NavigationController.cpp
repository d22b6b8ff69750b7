/*
 * Keeps a stack of screens in which every change builds a new vector and passes it to changeStack.
 * changeStack swaps it in, releases removed screens, adopts the rest, records the operation and
 * calls transitionChild from the old top to the new one. It then calls the watcher. Every public
 * mutator first calls Display::setNeeded, even when the change is refused.
 */
#include "kit/ui/NavigationController.h"
#include "kit/ui/Display.h"

#include <algorithm>

namespace kit {

std::shared_ptr<NavigationController> NavigationController::withRoot(std::shared_ptr<ViewController> root)
{
    auto nav = std::make_shared<NavigationController>();
    nav->pushViewController(root, false);
    return nav;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const
{
    if (auto modal = modalViewController()) return modal;
    auto top = topViewController();
    // Follows the chain of modal screens from the top to the deepest one.
    if (top)
        while (auto modal = top->modalViewController()) top = modal;
    return top;
}

std::shared_ptr<ViewController> NavigationController::rootViewController() const
{
    return stack_.empty() ? nullptr : stack_.front();
}

bool NavigationController::canTake(const ViewController& vc) const
{
    // Refuses itself, any navigation controller, a screen already on this stack and one owned by
    // another container.
    if (&vc == this || dynamic_cast<const NavigationController*>(&vc)) return false;
    if (std::any_of(stack_.begin(), stack_.end(), [&vc](const auto& s) { return s.get() == &vc; })) return false;
    return !vc.isOwnedElsewhere(this);
}

void NavigationController::adopt(const std::shared_ptr<ViewController>& vc)
{
    vc->setParent(selfController());
}

void NavigationController::release(const std::shared_ptr<ViewController>& vc)
{
    // The parent is cleared only while it is still this controller, so a screen that has moved
    // elsewhere keeps its new parent.
    if (vc->parent_.lock().get() == this) vc->clearParent();
}

void NavigationController::changeStack(std::vector<std::shared_ptr<ViewController>> next, Operation op, bool animated)
{
    auto keep = selfController();
    auto old = std::move(stack_); // keeps the removed screens alive until the calls are done
    auto from = old.empty() ? nullptr : old.back();
    stack_ = std::move(next);
    // Only screens absent from the new stack are released; screens that stay are adopted again
    // below.
    for (const auto& vc : old)
        if (std::find(stack_.begin(), stack_.end(), vc) == stack_.end()) release(vc);
    for (const auto& vc : stack_) adopt(vc);
    lastOperation_ = op;
    lastAnimated_ = animated;
    transitionChild(from, topViewController(), animated);
    if (stackWatcher_) {
        // The watcher is copied before it runs, so it may replace itself with setStackWatcher
        // without destroying the function being called.
        auto watcher = stackWatcher_;
        watcher();
    }
}

bool NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated)
{
    Display::setNeeded();
    if (!vc || !canTake(*vc)) return false;
    auto next = stack_;
    next.push_back(vc);
    changeStack(std::move(next), Operation::Push, animated);
    return true;
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated)
{
    Display::setNeeded();
    // A stack of one or none is left alone and answers null.
    if (stack_.size() <= 1) return nullptr;
    auto popped = stack_.back();
    auto next = stack_;
    next.pop_back();
    changeStack(std::move(next), Operation::Pop, animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* vc, bool animated)
{
    Display::setNeeded();
    auto it = std::find_if(stack_.begin(), stack_.end(), [vc](const auto& s) { return s.get() == vc; });
    // When `vc` is missing or already on top, nothing changes and nothing is returned.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    std::vector<std::shared_ptr<ViewController>> next(stack_.begin(), it + 1);
    changeStack(std::move(next), Operation::PopTo, animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated)
{
    Display::setNeeded();
    if (stack_.size() <= 1) return {};
    std::vector<std::shared_ptr<ViewController>> popped(stack_.begin() + 1, stack_.end());
    changeStack({ stack_.front() }, Operation::PopToRoot, animated);
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated)
{
    Display::setNeeded();
    std::vector<std::shared_ptr<ViewController>> next;
    for (auto& vc : vcs) {
        // Filtered like a push, except that screens on the current stack are allowed. A repeat
        // keeps only its first place, and the result may be empty.
        if (!vc || vc.get() == this || dynamic_cast<const NavigationController*>(vc.get())) continue;
        if (std::find(next.begin(), next.end(), vc) != next.end()) continue;
        if (vc->isOwnedElsewhere(this)) continue;
        next.push_back(std::move(vc));
    }
    changeStack(std::move(next), Operation::Set, animated);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    Display::setNeeded();
    barHidden_ = hidden;
    lastBarAnimated_ = animated;
}

bool NavigationController::hidesBottomBar() const
{
    // The root is skipped; the empty case starts at begin() so no iterator goes past end().
    return std::any_of(stack_.begin() + (stack_.empty() ? 0 : 1), stack_.end(),
        [](const auto& vc) { return vc->hidesBottomBarWhenPushed(); });
}

bool NavigationController::showsBackButton() const
{
    if (stack_.size() < 2) return false;
    const auto& item = stack_.back()->navigationItem();
    // With two or more screens, the top one gets a back button unless its item hides it or shows
    // its own left button.
    return !item.hidesBackButton() && !item.leftBarButtonItem();
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(Orientation o)
{
    auto top = topViewController();
    return top ? top->shouldAutorotateToInterfaceOrientation(o) : ViewController::shouldAutorotateToInterfaceOrientation(o);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::visibleChildren() const
{
    if (stack_.empty()) return {};
    // Only the top screen counts as a visible child.
    return { stack_.back() };
}

void NavigationController::describeInto(std::string& out, int depth) const
{
    ViewController::describeInto(out, depth);
    // The stacked screens are listed one level deeper, root first.
    for (const auto& vc : stack_) vc->describeInto(out, depth + 1);
}

}
