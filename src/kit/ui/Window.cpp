/*
 * Keeps one shared window holding a root view controller, a stack of modal controllers above it,
 * and the alerts, sheets and pop-overs currently shown. Changing the root, presenting a modal and
 * dismissing one all pair beginAppearanceTransition with endAppearanceTransition on the screens
 * whose visibility changes, but only while the window is visible. Before that, only the stack
 * changes, and makeKeyAndVisible later sends appear to every uncovered screen, bottom first.
 * covers decides whether a modal hides what lies below it. The shared instance is made lazily and
 * is reset through the registration at the end of this file.
 */
#include "kit/ui/Window.h"

#include "kit/base/SharedInstances.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Popover.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/ViewController.h"

#include <algorithm>

namespace kit {

namespace {

// A function-local static is built on first call, so the slot is ready even when it is first
// reached from another static initialiser.
std::shared_ptr<Window>& sharedSlot()
{
    static std::shared_ptr<Window> window;
    return window;
}

}

Window::Window()
{
    // The frame spans the screen size for the current orientation; rotateTo applies it again after
    // turning.
    auto size = Device::current().screenSize();
    setFrame({ 0, 0, size.width, size.height });
}

std::shared_ptr<Window> Window::shared()
{
    auto& w = sharedSlot();
    // After resetShared, the next call makes a fresh window.
    if (!w) w = std::make_shared<Window>();
    return w;
}

void Window::setShared(std::shared_ptr<Window> window)
{
    sharedSlot() = std::move(window);
}

void Window::resetShared()
{
    sharedSlot().reset();
}

bool Window::covers(const ViewController& modal)
{
    // Form and page sheets leave the screen below visible on the tablet.
    auto style = modal.modalPresentationStyle();
    // On a phone every modal covers. On a tablet only FullScreen and CurrentContext do, so a form
    // sheet over the root leaves the root shown.
    return !Device::current().isTablet() || style == ModalPresentationStyle::FullScreen
        || style == ModalPresentationStyle::CurrentContext;
}

std::shared_ptr<ViewController> Window::coveredBy(std::size_t modalIndex) const
{
    // Modal i lies on modal i-1, and modal 0 lies on the root. With modals_ {A, B}, coveredBy(1)
    // is A and coveredBy(0) is the root.
    return modalIndex == 0 ? root_ : modals_[modalIndex - 1];
}

bool Window::holdsModal(const ViewController* vc) const
{
    // Matches by address only.
    return std::any_of(modals_.begin(), modals_.end(), [vc](const auto& m) { return m.get() == vc; });
}

void Window::setRootViewController(std::shared_ptr<ViewController> vc)
{
    setNeedsDisplay();
    if (vc == root_) return;
    // Holds a strong reference to this window for the rest of the call whenever it is owned by a
    // shared_ptr.
    auto self = std::static_pointer_cast<Window>(weak_from_this().lock());
    // The old root is kept alive here so it can still receive its disappearance calls.
    auto old = std::move(root_);
    root_ = std::move(vc);
    // Only the bottom modal sits directly on the root, so only that modal decides whether the root
    // is seen.
    const bool shown = visible_ && (modals_.empty() || !covers(*modals_.front()));
    // While hidden, only the pointer changes; makeKeyAndVisible or a later dismissal brings the
    // appearance calls.
    if (!shown) return;
    if (root_) root_->loadVisibleViews();
    // Both begins come before both ends, with the outgoing root first in each pair.
    if (old) old->beginAppearanceTransition(false, false);
    if (root_) root_->beginAppearanceTransition(true, false);
    if (old) old->endAppearanceTransition();
    if (root_) root_->endAppearanceTransition();
}

void Window::makeKeyAndVisible()
{
    // A second call does nothing, so each screen receives appear only once.
    if (visible_) return;
    visible_ = true;
    // From the top down, every screen that nothing above covers.
    std::vector<std::shared_ptr<ViewController>> shown;
    bool covered = false;
    // Walks from the top modal down and stops after the first one that covers, which itself stays
    // shown. Example on a tablet with {A full screen, B form sheet}: B is taken, then A, and A
    // covers, so the root is left out.
    for (std::size_t i = modals_.size(); i > 0 && !covered; --i) {
        shown.push_back(modals_[i - 1]);
        covered = covers(*modals_[i - 1]);
    }
    if (root_ && !covered) shown.push_back(root_);
    // The list runs top first, so it is reversed to make the lowest screen appear first.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) (*it)->appear(false);
}

std::shared_ptr<ViewController> Window::topViewController() const
{
    return modals_.empty() ? root_ : modals_.back();
}

std::shared_ptr<NavigationController> Window::visibleNavigationController() const
{
    std::shared_ptr<NavigationController> found;
    auto vc = topViewController();
    // Example: the top is a tab bar whose selected tab is a navigation controller N1, and N1's top
    // is another one, N2. The loop returns N2.
    while (vc) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) {
            found = nav;
            vc = nav->topViewController();
        } else if (auto tab = std::dynamic_pointer_cast<TabBarController>(vc)) {
            vc = tab->selectedViewController();
        } else {
            break;
        }
    }
    return found;
}

std::shared_ptr<ViewController> Window::visibleViewController() const
{
    if (auto nav = visibleNavigationController()) return nav->topViewController();
    auto vc = topViewController();
    // Steps through nested tab bars to their selected tab, and stops at a tab bar that has no
    // selection.
    while (auto tab = std::dynamic_pointer_cast<TabBarController>(vc)) {
        auto sel = tab->selectedViewController();
        if (!sel) break;
        vc = sel;
    }
    return vc;
}

namespace {

void collectChain(const std::shared_ptr<ViewController>& vc, std::vector<std::shared_ptr<ViewController>>& out)
{
    if (!vc) return;
    out.push_back(vc);
    // Depth first, parents before children, so the rotation calls reach a parent before its
    // visible children.
    for (const auto& child : vc->visibleChildren()) collectChain(child, out);
}

}

bool Window::rotateTo(Orientation orientation, double duration)
{
    auto& device = Device::current();
    if (device.orientation == orientation) return false;
    auto top = topViewController();
    // Only the top screen is asked; the root and lower modals get no say.
    if (!top || !top->shouldAutorotateToInterfaceOrientation(orientation)) return false;
    std::vector<std::shared_ptr<ViewController>> chain;
    collectChain(top, chain);
    // The will-calls see the old orientation still set. The frame then follows the new screen
    // size, and the did-calls receive the old orientation.
    for (const auto& vc : chain) vc->willRotateToInterfaceOrientation(orientation, duration);
    const Orientation from = device.orientation;
    device.orientation = orientation;
    auto size = device.screenSize();
    setFrame({ 0, 0, size.width, size.height });
    for (const auto& vc : chain) vc->didRotateFromInterfaceOrientation(from);
    return true;
}

void Window::presentModal(const std::shared_ptr<ViewController>& presenter, const std::shared_ptr<ViewController>& vc, bool animated)
{
    setNeedsDisplay();
    // Taken before the push: this is the screen that the new modal may hide.
    auto covered = topViewController();
    modals_.push_back(vc);
    // Both links are weak; modals_ is what keeps the modal alive.
    vc->presenting_ = presenter;
    presenter->modal_ = vc;
    if (!visible_) return;
    vc->loadVisibleViews();
    // A modal that does not cover, such as a tablet form sheet, leaves the screen below untouched,
    // so no calls reach it.
    const bool hides = covered && covers(*vc);
    if (hides) covered->beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);
    if (hides) covered->endAppearanceTransition();
    vc->endAppearanceTransition();
}

void Window::dismissModal(const ViewController* vc, bool animated)
{
    setNeedsDisplay();
    auto it = std::find_if(modals_.begin(), modals_.end(), [vc](const auto& m) { return m.get() == vc; });
    if (it == modals_.end()) return;
    const auto index = static_cast<std::size_t>(it - modals_.begin());
    // Held until the calls are done: the stack may be the only owner.
    std::vector<std::shared_ptr<ViewController>> removed(it, modals_.end());
    // Read before the erase, because coveredBy indexes modals_.
    auto uncovered = coveredBy(index);
    modals_.erase(it, modals_.end());
    for (const auto& m : removed) {
        // The presenter's link is cleared only while it still points at this modal, so a presenter
        // already pointing at another modal keeps that link.
        if (auto p = m->presenting_.lock(); p && p->modal_.lock() == m) p->modal_.reset();
        m->presenting_.reset();
    }
    // A screen under a sheet that never covered it is still visible; the
    // guards in the appearance calls make its calls no-ops.
    const bool shows = visible_ && uncovered;
    // Example: dismissing A from {A, B}. B and then A begin disappearing, the root begins
    // appearing, and the ends follow in the same order.
    for (auto r = removed.rbegin(); r != removed.rend(); ++r) (*r)->beginAppearanceTransition(false, animated);
    if (shows) uncovered->beginAppearanceTransition(true, animated);
    for (auto r = removed.rbegin(); r != removed.rend(); ++r) (*r)->endAppearanceTransition();
    if (shows) uncovered->endAppearanceTransition();
}

void Window::addPresented(std::shared_ptr<Object> object)
{
    setNeedsDisplay();
    if (!object) return;
    // Null and duplicate objects are ignored. The list keeps registration order, so the newest
    // object is last.
    if (std::find(presented_.begin(), presented_.end(), object) == presented_.end()) presented_.push_back(std::move(object));
}

void Window::removePresented(const Object* object)
{
    setNeedsDisplay();
    // Matches by address; an object that is not in the list changes nothing.
    std::erase_if(presented_, [object](const auto& o) { return o.get() == object; });
}

std::shared_ptr<AlertView> Window::topAlert() const
{
    auto all = presentedOf<AlertView>();
    // presentedOf keeps registration order, so back() is the most recently added object of that
    // kind.
    return all.empty() ? nullptr : all.back();
}

std::shared_ptr<ActionSheet> Window::topActionSheet() const
{
    auto all = presentedOf<ActionSheet>();
    return all.empty() ? nullptr : all.back();
}

std::shared_ptr<Popover> Window::topPopover() const
{
    auto all = presentedOf<Popover>();
    return all.empty() ? nullptr : all.back();
}

void Window::dismissAllPresented()
{
    // Loops over a copy so that changes to presented_ during the dismiss calls cannot disturb the
    // iteration. The newest object is dismissed first.
    auto all = presented_;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (auto a = std::dynamic_pointer_cast<AlertView>(*it))
            a->dismiss();
        else if (auto s = std::dynamic_pointer_cast<ActionSheet>(*it))
            s->dismiss();
        else if (auto p = std::dynamic_pointer_cast<Popover>(*it))
            p->dismiss(false);
    }
    // Clears anything still held, including objects of other kinds that the loop skipped.
    presented_.clear();
}

std::string Window::describeScreens() const
{
    std::string out = "Window\n";
    // The root is written at depth 1, each modal under a "modal:" line at depth 2, then one
    // indented line for each alert, sheet or pop-over.
    if (root_) root_->describeInto(out, 1);
    for (const auto& m : modals_) {
        out += "  modal:\n";
        m->describeInto(out, 2);
    }
    for (const auto& o : presented_) {
        if (auto a = std::dynamic_pointer_cast<AlertView>(o))
            out += "  " + a->describe() + "\n";
        else if (auto s = std::dynamic_pointer_cast<ActionSheet>(o))
            out += "  " + s->describe() + "\n";
        else if (auto p = std::dynamic_pointer_cast<Popover>(o))
            out += "  " + p->describe() + "\n";
    }
    return out;
}

namespace {
    // Runs at static initialisation so that resetting the Screens tier of shared instances also
    // drops the shared window; the bool exists only to make that call happen.
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Screens, [] { Window::resetShared(); });
}

}
