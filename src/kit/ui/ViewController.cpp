/*
 * Gives each screen a lazily made view, a title shared with its navigation and tab bar items, weak
 * links to its container, presenter and presented screen, and an appearance state machine.
 * Containers set the parent links, and modal presentation and dismissal go through the shared
 * window. beginAppearanceTransition and endAppearanceTransition step the state Disappeared,
 * Appearing, Appeared, Disappearing, fire each hook once and recurse into visibleChildren().
 * transitionChild builds on them so a container swaps children in an order that fits its own
 * state.
 */
#include "kit/ui/ViewController.h"
#include "kit/ui/Display.h"

#include "kit/ui/NavigationController.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/Window.h"

namespace kit {

ViewController::ViewController()
    : navigationItem_(std::make_shared<NavigationItem>())
{
}

ViewController::~ViewController() = default;

std::shared_ptr<ViewController> ViewController::selfController()
{
    return std::static_pointer_cast<ViewController>(weak_from_this().lock());
}

std::shared_ptr<View> ViewController::view()
{
    // loadView may leave view_ empty; a plain view is then made so viewDidLoad always finds one.
    if (!view_) {
        loadView();
        if (!view_) view_ = std::make_shared<View>();
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    Display::setNeeded();
    view_ = std::move(view);
}

void ViewController::loadView()
{
    auto size = Device::current().screenSize();
    view_ = std::make_shared<View>(Rect { 0, 0, size.width, size.height });
}

Orientation ViewController::interfaceOrientation() const
{
    return Device::current().orientation;
}

void ViewController::setTitle(std::string title)
{
    Display::setNeeded();
    navigationItem_->setTitle(title);
    // Only an existing tab bar item is retitled; one made later by tabBarItem() takes title_ then.
    if (tabBarItem_) tabBarItem_->setTitle(title);
    title_ = std::move(title);
}

const std::shared_ptr<TabBarItem>& ViewController::tabBarItem()
{
    if (!tabBarItem_) tabBarItem_ = std::make_shared<TabBarItem>(title_, std::string());
    return tabBarItem_;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const
{
    // Follows parent links only, so a modally presented screen does not find its presenter's
    // navigation controller.
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const
{
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto tab = std::dynamic_pointer_cast<TabBarController>(p)) return tab;
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::parentViewController() const
{
    // The container wins; the presenter answers only when there is none.
    if (auto p = parent_.lock()) return p;
    return presenting_.lock();
}

bool ViewController::isOwnedElsewhere(const ViewController* container) const
{
    auto p = parent_.lock();
    // Passing the container itself lets it take back its own child; nullptr makes any parent
    // count.
    if (p && p.get() != container) return true;
    auto window = Window::shared();
    return window->holdsModal(this) || window->rootViewController().get() == this;
}

void ViewController::presentModalViewController(const std::shared_ptr<ViewController>& vc, bool animated)
{
    auto me = selfController();
    // Refuses an unowned presenter, the presenter itself, and a screen already held elsewhere.
    if (!me || !vc || vc == me || vc->isOwnedElsewhere(nullptr)) return;
    // A screen that already presents one presents from the top of its chain.
    auto presenter = me;
    while (auto above = presenter->modal_.lock()) presenter = above;
    Window::shared()->presentModal(presenter, vc, animated);
}

void ViewController::dismissModalViewController(bool animated)
{
    // Asked of a screen inside a modal container, the container answers.
    for (auto vc = selfController(); vc; vc = vc->parent_.lock()) {
        // A screen that presented one dismisses that one rather than itself.
        if (auto modal = vc->modal_.lock()) {
            Window::shared()->dismissModal(modal.get(), animated);
            return;
        }
        // Held by the window even when its presenter is gone.
        if (Window::shared()->holdsModal(vc.get())) {
            Window::shared()->dismissModal(vc.get(), animated);
            return;
        }
    }
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    // The local reference keeps the screen alive if a hook drops its last owner; the same holds in
    // the two methods below.
    auto keep = selfController();
    if (appearing) {
        // Already appearing or appeared, so the hook is not repeated and the children are not
        // visited.
        if (isVisible()) return;
        loadVisibleViews();
        appearance_ = Appearance::Appearing;
        // Kept so that the did hook gets the same flag as the will hook.
        lastAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (!isVisible()) return;
        appearance_ = Appearance::Disappearing;
        lastAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (const auto& child : visibleChildren()) child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    auto keep = selfController();
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(lastAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(lastAnimated_);
    } else {
        // A settled state ends nothing, and the children are not visited.
        return;
    }
    for (const auto& child : visibleChildren()) child->endAppearanceTransition();
}

void ViewController::loadVisibleViews()
{
    auto keep = selfController();
    view();
    for (const auto& child : visibleChildren()) child->loadVisibleViews();
}

void ViewController::appear(bool animated)
{
    beginAppearanceTransition(true, animated);
    endAppearanceTransition();
}

void ViewController::disappear(bool animated)
{
    beginAppearanceTransition(false, animated);
    endAppearanceTransition();
}

void ViewController::transitionChild(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to, bool animated)
{
    if (from == to) return;
    // The window shows another child, loaded before or not.
    Display::setNeeded();
    // The incoming view loads before anything disappears, as on the platform.
    if (to && (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing)) to->loadVisibleViews();
    switch (appearance_) {
    // On screen: will-disappear, will-appear, did-disappear, did-appear, in that order.
    case Appearance::Appeared:
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
        if (from) from->endAppearanceTransition();
        if (to) to->endAppearanceTransition();
        break;
    case Appearance::Appearing:
        // The container's own did-appear finishes the new child.
        if (from) from->disappear(animated);
        if (to) to->beginAppearanceTransition(true, animated);
        break;
    case Appearance::Disappearing:
        // The new child never begins, so the container's later end call finds it Disappeared and
        // leaves it alone.
        if (from) from->endAppearanceTransition();
        break;
    // Off screen, neither child is told anything.
    case Appearance::Disappeared:
        break;
    }
}

std::string ViewController::describe() const
{
    std::string out;
    describeInto(out, 0);
    return out;
}

void ViewController::describeInto(std::string& out, int depth) const
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += typeName();
    // Gives a line such as `NavigationController "Inbox" visible`; children are not listed here.
    if (!title_.empty()) out += " \"" + title_ + "\"";
    if (isVisible()) out += " visible";
    out += "\n";
}

}
