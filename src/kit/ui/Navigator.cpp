/*
 * Keeps an ordered list of URL routes, picks the most precise route that matches a URL, and turns
 * it into a screen from the route's factory, a cached shared screen, or a call on a live object's
 * handler. open then places that screen in the window: as the root, pushed on the visible
 * navigation controller, popped back to when a shared screen is already on the user's path, or
 * presented modally, and it records the outcome in lastOpen_. Each screen made is remembered
 * weakly with its URL in known_. persistViewControllers reads those entries to save the root
 * stack's URLs to user defaults, and restoreViewControllers replays them through open while
 * restoring_ is set. A process-wide navigator is created lazily and reset through the
 * shared-instances registry.
 */
#include "kit/ui/Navigator.h"

#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/SharedInstances.h"
#include "kit/base/URL.h"
#include "kit/base/UserDefaults.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

#include <algorithm>

namespace kit {

namespace {

// A function-local static, so the slot exists on first use whatever the order of static
// initialisation; global, setGlobal and resetGlobal all work on this one reference.
std::shared_ptr<Navigator>& globalNavigator()
{
    static std::shared_ptr<Navigator> navigator;
    return navigator;
}

// Only these two schemes count as web addresses; the catch-all route and openFromContent both rely
// on this test.
bool isWeb(const URL& url)
{
    return url.scheme == "http" || url.scheme == "https";
}

// A navigation or tab bar controller is already a container, so it is shown as given instead of
// being wrapped again.
bool isContainer(const ViewController& controller)
{
    return dynamic_cast<const NavigationController*>(&controller) || dynamic_cast<const TabBarController*>(&controller);
}

// Every screen that becomes a root, a modal or a tab goes through here, so it sits in a navigation
// controller that later opens can push onto.
std::shared_ptr<ViewController> inNavigationController(const std::shared_ptr<ViewController>& controller)
{
    if (isContainer(*controller)) {
        return controller;
    }
    return NavigationController::withRoot(controller);
}

}

Navigator::~Navigator() = default;

// Makes a navigator on the first call, and again on the first call after resetGlobal; until then
// every call answers the same instance.
std::shared_ptr<Navigator> Navigator::global()
{
    auto& navigator = globalNavigator();
    if (!navigator) {
        navigator = std::make_shared<Navigator>();
    }
    return navigator;
}

void Navigator::setGlobal(std::shared_ptr<Navigator> navigator)
{
    globalNavigator() = std::move(navigator);
}

void Navigator::resetGlobal()
{
    globalNavigator().reset();
}

// A window set on the navigator wins; otherwise each call asks Window::shared, so the answer
// follows whatever window is shared at that moment.
std::shared_ptr<Window> Navigator::window() const
{
    return window_ ? window_ : Window::shared();
}

// The URL map

void Navigator::map(std::string pattern, Factory factory, RouteKind kind, int transition, const Object* owner)
{
    // An unparsable pattern is logged and dropped, so routes_ only holds patterns that match can
    // test.
    auto parsed = URLPattern::parse(pattern);
    if (!parsed) {
        Log::warning(format("Navigator: not a route pattern: %@", { arg(pattern) }));
        return;
    }
    // Each route takes the next order number, which match uses to break ties: mapping the same
    // pattern at orders 3 and 7 makes the order-7 route answer.
    Route route { *parsed, std::move(factory), {}, kind, transition, owner, false, {}, nextOrder_++ };
    routes_.push_back(std::move(route));
}

void Navigator::mapObject(std::string pattern, const std::shared_ptr<Object>& object, Handler handler)
{
    auto parsed = URLPattern::parse(pattern);
    if (!parsed || !object) {
        Log::warning(format("Navigator: not a route pattern: %@", { arg(pattern) }));
        return;
    }
    // An object route has no factory; the live object is both its owner and its weak target, and
    // match skips the route once the object is gone.
    Route route { *parsed, {}, std::move(handler), RouteKind::New, 0, object.get(), true, object, nextOrder_++ };
    routes_.push_back(std::move(route));
}

bool Navigator::remove(std::string_view pattern, const Object* owner)
{
    // Only routes with the same pattern text and the very same owner pointer are erased, so
    // remove(pattern) without an owner leaves every owned mapping of that pattern in place.
    auto before = routes_.size();
    std::erase_if(routes_, [&](const Route& r) { return r.pattern.text() == pattern && r.owner == owner; });
    return routes_.size() != before;
}

void Navigator::removeAllOwnedBy(const Object* owner)
{
    // A null owner would match every ownerless route, so it is refused here; ownerless routes can
    // only be removed one pattern at a time through remove.
    if (owner == nullptr) {
        return;
    }
    std::erase_if(routes_, [&](const Route& r) { return r.owner == owner; });
}

// Scans every route instead of stopping at the first hit, because the winner is decided by
// precedence first and then by the later order.
const Navigator::Route* Navigator::match(const URL& url, std::string* argument) const
{
    const Route* best = nullptr;
    std::string bestArgument;
    for (const Route& route : routes_) {
        // Routes whose object has died are skipped but not erased, so another route may answer in
        // their place.
        if (route.objectRoute && route.object.expired()) {
            continue;
        }
        auto found = route.pattern.match(url);
        if (!found) {
            continue;
        }
        // The best route is replaced only by a strictly more precise one, or by an equally precise
        // one mapped later, and the argument is taken from that route alone.
        if (!best || route.pattern.precedence() > best->pattern.precedence()
            || (route.pattern.precedence() == best->pattern.precedence() && route.order > best->order)) {
            best = &route;
            bestArgument = std::move(*found);
        }
    }
    // The argument is written out only when a route matched, so the caller's string stays
    // untouched on a miss.
    if (best && argument) {
        *argument = std::move(bestArgument);
    }
    return best;
}

std::optional<std::string> Navigator::patternForURL(std::string_view url) const
{
    auto parsed = URL::parse(url);
    if (!parsed) {
        return std::nullopt;
    }
    const Route* route = match(*parsed, nullptr);
    if (!route) {
        return std::nullopt;
    }
    return route->pattern.text();
}

Value Navigator::queryForURL(std::string_view url, const Value& query)
{
    // Starts from an empty object, so a URL without a query, or one that does not parse, still
    // yields an object holding just the caller's values.
    Value merged = Value::object();
    if (auto parsed = URL::parse(url); parsed && parsed->query) {
        merged = parseQuery(*parsed->query);
    }
    for (const auto& [key, value] : query.dict()) {
        merged.set(key, value);
    }
    return merged;
}

// Making screens

std::shared_ptr<ViewController> Navigator::make(const Route& route, const URL& url, std::string_view text, const std::string& argument,
    const Value& query, bool* existing)
{
    *existing = false;
    std::string key;
    if (route.kind == RouteKind::Shared) {
        key = url.withoutQuery();
        for (const auto& [sharedKey, controller] : shared_) {
            if (sharedKey == key) {
                *existing = true;
                return controller;
            }
        }
    }
    // Object routes have no factory, so make answers null for them.
    if (!route.factory) {
        return nullptr;
    }
    // The catch-all has no parameter; its screen (the web page) gets the whole URL.
    auto controller = route.factory(route.pattern.kind() == URLPattern::Kind::CatchAll ? std::string(text) : argument, query);
    // Only a screen actually made is cached, so a factory that answered null is asked again on the
    // next open.
    if (controller && route.kind == RouteKind::Shared) {
        shared_.emplace_back(key, controller);
    }
    return controller;
}

void Navigator::prune()
{
    // Drops entries whose screen has been destroyed, so known_ does not keep growing with dead
    // screens.
    std::erase_if(known_, [](const Known& k) { return k.controller.expired(); });
}

// Compares addresses through each weak pointer; an entry whose screen is gone never matches,
// because lock then yields null.
Navigator::Known* Navigator::known(const ViewController& controller)
{
    for (Known& k : known_) {
        if (k.controller.lock().get() == &controller) {
            return &k;
        }
    }
    return nullptr;
}

// Prunes first; a screen opened again, such as a shared one, keeps its entry and its bar flag but
// takes the newest URL.
void Navigator::remember(const std::shared_ptr<ViewController>& controller, const std::string& url)
{
    prune();
    if (Known* k = known(*controller)) {
        k->url = url;
        return;
    }
    known_.push_back({ controller, url, false });
}

// A screen this navigator never made, or one since destroyed, answers the empty text, which
// persistViewControllers treats as "leave out".
std::string Navigator::URLForViewController(const ViewController& controller) const
{
    for (const Known& k : known_) {
        if (k.controller.lock().get() == &controller) {
            return k.url;
        }
    }
    return {};
}

std::shared_ptr<ViewController> Navigator::viewControllerForURL(std::string_view url, const Value& query)
{
    auto parsed = URL::parse(url);
    if (!parsed) {
        return nullptr;
    }
    std::string argument;
    const Route* found = match(*parsed, &argument);
    // Object routes, and a catch-all hit for a URL that is not http or https, yield no screen,
    // following the same rules as open.
    if (!found || found->objectRoute || (found->pattern.kind() == URLPattern::Kind::CatchAll && !isWeb(*parsed))) {
        return nullptr;
    }
    // The factory may map or remove routes; work on a copy.
    Route route = *found;
    bool existing = false;
    auto controller = make(route, *parsed, url, argument, queryForURL(url, query), &existing);
    // The screen is remembered but not shown, so a later save can still find its URL if it is
    // placed on the stack some other way.
    if (controller) {
        remember(controller, std::string(url));
    }
    return controller;
}

std::shared_ptr<Object> Navigator::objectForURL(std::string_view url) const
{
    auto parsed = URL::parse(url);
    if (!parsed) {
        return nullptr;
    }
    const Route* route = match(*parsed, nullptr);
    if (!route) {
        return nullptr;
    }
    // For an object route the live object itself is the answer.
    if (route->objectRoute) {
        return route->object.lock();
    }
    // Only a shared screen already made is answered; a New or Modal route, or a shared route never
    // opened, answers null.
    if (route->kind == RouteKind::Shared) {
        std::string key = parsed->withoutQuery();
        for (const auto& [sharedKey, controller] : shared_) {
            if (sharedKey == key) {
                return controller;
            }
        }
    }
    return nullptr;
}

// Showing screens

void Navigator::noteBarOfTop(const std::shared_ptr<NavigationController>& nav)
{
    // Notes on the current top screen whether the bar is hidden just before another screen covers
    // it; persistViewControllers saves this flag for every screen below the top.
    if (auto top = nav->topViewController()) {
        if (Known* k = known(*top)) {
            k->hidesNavigationBar = nav->isNavigationBarHidden();
        }
    }
}

bool Navigator::popToIfShown(const std::shared_ptr<ViewController>& controller, bool animated)
{
    // Searches only the path the user is on: through a navigation controller's whole stack,
    // popping to the screen when found, otherwise into its top screen, and through a tab bar's
    // selected tab only; any other screen ends the walk, so a screen in an unselected tab is not
    // found.
    std::function<bool(const std::shared_ptr<ViewController>&)> walk = [&](const std::shared_ptr<ViewController>& at) {
        if (!at) {
            return false;
        }
        // The screen is itself the root or a modal, so there is nothing to pop.
        if (at == controller) {
            return true;
        }
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(at)) {
            const auto& stack = nav->viewControllers();
            if (std::find(stack.begin(), stack.end(), controller) != stack.end()) {
                nav->popToViewController(controller.get(), animated);
                return true;
            }
            return walk(nav->topViewController());
        }
        if (auto tabs = std::dynamic_pointer_cast<TabBarController>(at)) {
            return walk(tabs->selectedViewController());
        }
        return false;
    };
    auto win = window();
    // The root's branch is searched first, then each modal in the order the window lists them.
    if (walk(win->rootViewController())) {
        return true;
    }
    for (const auto& modal : win->modalViewControllers()) {
        if (walk(modal)) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<ViewController> Navigator::open(std::string_view url, const Value& query, bool animated)
{
    // Holds a strong reference for the whole call, so this navigator stays alive even if something
    // it calls drops the last other reference to it.
    auto guard = weak_from_this().lock();
    // The record starts as Refused with the raw URL, so every early return leaves lastOpen_
    // describing a failed open.
    lastOpen_ = OpenRecord { std::string(url), {}, Presentation::Refused, animated, 0 };
    auto parsed = URL::parse(url);
    if (!parsed) {
        Log::warning(format("Navigator: not a URL: %@", { arg(url) }));
        return nullptr;
    }
    std::string argument;
    const Route* found = match(*parsed, &argument);
    if (!found) {
        Log::warning(format("Navigator: no route for %@", { arg(url) }));
        return nullptr;
    }
    // Factories and handlers may map or remove routes; work on a copy.
    Route route = *found;
    // Pattern and transition are recorded as soon as a route is known, even if the open is refused
    // further down.
    lastOpen_->pattern = route.pattern.text();
    lastOpen_->transition = route.transition;
    // The catch-all is the in-app web page: it shows web addresses only, never
    // an unknown scheme such as javascript: or file:.
    if (route.pattern.kind() == URLPattern::Kind::CatchAll && !isWeb(*parsed)) {
        Log::warning(format("Navigator: no route for %@", { arg(url) }));
        return nullptr;
    }
    // Merged once here and handed to either the handler or the factory.
    Value merged = queryForURL(url, query);

    // Object routes never produce a screen: the handler runs only while the object is alive, the
    // answer is null either way, and with a dead object the record stays Refused.
    if (route.objectRoute) {
        if (auto object = route.object.lock()) {
            lastOpen_->presentation = Presentation::Handled;
            route.handler(argument, merged);
        }
        return nullptr;
    }

    bool existing = false;
    auto controller = make(route, *parsed, url, argument, merged, &existing);
    if (!controller) {
        Log::warning(format("Navigator: the route %@ made no screen for %@", { arg(route.pattern.text()), arg(url) }));
        return nullptr;
    }
    // Remembered before it is shown, so any save triggered while it is placed in the window
    // already finds its URL.
    remember(controller, std::string(url));

    auto win = window();
    Presentation shown = Presentation::Refused;
    // A modal route presents over the visible screen, falling back to the window's top screen, and
    // becomes the root only in a window with neither.
    if (route.kind == RouteKind::Modal) {
        auto presenter = win->visibleViewController();
        if (!presenter) {
            presenter = win->topViewController();
        }
        if (presenter) {
            presenter->presentModalViewController(inNavigationController(controller), animated);
            shown = Presentation::Modal;
        } else {
            win->setRootViewController(inNavigationController(controller));
            shown = Presentation::Root;
        }
    } else if (!win->rootViewController()) {
        // With no root yet the screen becomes the root, whatever the route kind apart from Modal.
        win->setRootViewController(inNavigationController(controller));
        shown = Presentation::Root;
    } else if (existing && popToIfShown(controller, animated)) {
        shown = Presentation::PoppedTo;
    } else if (auto nav = win->visibleNavigationController()) {
        // The current top screen's bar state is noted before the push covers it.
        noteBarOfTop(nav);
        if (nav->pushViewController(controller, animated)) {
            shown = Presentation::Pushed;
        } else {
            Log::warning(format("Navigator: could not push the screen of %@", { arg(url) }));
        }
    } else if (auto presenter = win->topViewController()) {
        // Nowhere to push (a bare screen at the root): show it modally.
        presenter->presentModalViewController(inNavigationController(controller), animated);
        shown = Presentation::Modal;
    }
    // The window is made key and visible only when this open gave it its root.
    if (!win->isVisible() && shown == Presentation::Root) {
        win->makeKeyAndVisible();
    }
    lastOpen_->presentation = shown;
    // A new root gets a watcher of its own, since the watcher is attached to the navigation
    // controller that is now the root.
    if (shown == Presentation::Root) {
        watchRoot();
    }
    // Saves after each screen shown, except during a restore, which saves once at its end.
    if (shown != Presentation::Refused && !restoring_ && persistence_ != NavigatorPersistence::None) {
        persistViewControllers();
    }
    return controller;
}

bool Navigator::openFromContent(std::string_view url, const Value& query, bool animated)
{
    // Web URLs go on to open, which reaches their own routes or the catch-all web page; mailto
    // goes to the application; any other scheme only through a non-catch-all route whose pattern
    // text was passed to allowFromContent. An unparsable URL is refused.
    auto parsed = URL::parse(url);
    bool allowed = false;
    if (parsed) {
        if (isWeb(*parsed)) {
            allowed = true;
        } else if (parsed->scheme == "mailto") {
            // The record is written before the hand-off, so lastOpen_ shows System whatever
            // openURL answers.
            lastOpen_ = OpenRecord { std::string(url), {}, Presentation::System, animated, 0 };
            return Application::shared().openURL(std::string(url));
        } else if (const Route* route = match(*parsed, nullptr)) {
            allowed = route->pattern.kind() != URLPattern::Kind::CatchAll && contentPatterns_.contains(route->pattern.text());
        }
    }
    if (!allowed) {
        lastOpen_ = OpenRecord { std::string(url), {}, Presentation::Refused, animated, 0 };
        Log::warning(format("Navigator: refused to open %@ from content", { arg(url) }));
        return false;
    }
    open(url, query, animated);
    // open overwrites lastOpen_, so its presentation tells whether the URL was shown or handled; a
    // web URL that matches no route ends as Refused there.
    return lastOpen_ && lastOpen_->presentation != Presentation::Refused;
}

void Navigator::setTabURLs(TabBarController& tabBar, const std::vector<std::string>& urls)
{
    std::vector<std::shared_ptr<ViewController>> tabs;
    // URLs that make no screen are skipped, so the tab bar can get fewer tabs than URLs given.
    for (const std::string& url : urls) {
        if (auto controller = viewControllerForURL(url)) {
            auto tab = inNavigationController(controller);
            // The tab shows its screen's item: a badge set on either is the same badge.
            if (tab != controller) {
                tab->setTabBarItem(controller->tabBarItem());
            }
            tabs.push_back(std::move(tab));
        }
    }
    // Replaces every tab at once, in the order of the URLs that made a screen.
    tabBar.setViewControllers(std::move(tabs));
}

std::shared_ptr<ViewController> Navigator::rootViewController() const
{
    return window()->rootViewController();
}

std::shared_ptr<ViewController> Navigator::visibleViewController() const
{
    return window()->visibleViewController();
}

// History

void Navigator::watchRoot()
{
    // The stack is saved as the user leaves it too: a screen closed or
    // popped (a forum exited to the launcher) must not come back at the
    // next launch.
    auto nav = std::dynamic_pointer_cast<NavigationController>(rootViewController());
    // A root that is not a navigation controller gets no watcher, so changes under it are saved
    // only by later opens or explicit calls.
    if (!nav) {
        return;
    }
    // The watcher holds the navigator and the controller weakly and saves only while that
    // controller is still the window's root and no restore runs, so an earlier root's watcher
    // stays silent once it is replaced.
    nav->setStackWatcher([weak = weak_from_this(), watched = std::weak_ptr(nav)] {
        auto self = std::static_pointer_cast<Navigator>(weak.lock());
        if (self && !self->restoring_ && self->rootViewController() == watched.lock()) {
            self->persistViewControllers();
        }
    });
}

void Navigator::persistViewControllers()
{
    // With persistence set to None, explicit calls do nothing either.
    if (persistence_ == NavigatorPersistence::None) {
        return;
    }
    auto root = rootViewController();
    std::vector<std::shared_ptr<ViewController>> stack;
    // A navigation controller at the root saves its whole stack, bottom to top; any other root
    // saves just itself.
    auto nav = std::dynamic_pointer_cast<NavigationController>(root);
    if (nav) {
        stack = nav->viewControllers();
    } else if (root) {
        stack.push_back(root);
    }
    Value history = Value::array();
    for (const auto& controller : stack) {
        std::string url = URLForViewController(*controller);
        // Screens not opened through this navigator have no URL and are left out of the history.
        if (url.empty()) {
            continue;
        }
        Value entry = Value::object();
        entry.set(kHistoryURLKey, url);
        bool hides = false;
        // Screens below the top keep the flag noted when they were covered; the top screen takes
        // the bar's current state, so with A covered by B while the bar was hidden, A is saved
        // with the flag and B only if the bar is hidden now.
        if (Known* k = known(*controller)) {
            hides = k->hidesNavigationBar;
        }
        if (nav && controller == nav->topViewController()) {
            hides = nav->isNavigationBarHidden();
        }
        if (hides) {
            entry.set(kHistoryHideNavigationBarKey, 1);
        }
        history.push(std::move(entry));
    }
    // The whole saved history is overwritten each time; an empty window saves an empty array.
    UserDefaults::standard().setObject(kHistoryKey, std::move(history));
}

std::shared_ptr<ViewController> Navigator::restoreViewControllers()
{
    auto guard = weak_from_this().lock();
    Value saved = UserDefaults::standard().objectForKey(kHistoryKey);
    // Nothing saved, or a value other than an array, restores nothing and leaves the saved value
    // as it was.
    if (!saved.isArray()) {
        return nullptr;
    }
    std::shared_ptr<ViewController> last;
    // Ends the restoring whatever way this call ends (a factory may throw).
    struct Restoring {
        // The flag stays set for every open below, which keeps open and the stack watcher from
        // saving a half-restored stack.
        bool& flag;
        explicit Restoring(bool& f)
            : flag(f)
        {
            flag = true;
        }
        ~Restoring() { flag = false; }
    } restoring(restoring_);
    // The flag says the bar was hidden when the next screen was pushed over
    // the entry's: it hides the bar only as a next screen comes. The last
    // screen restored shows the bar as its own appearance sets it.
    std::shared_ptr<NavigationController> hideUnderNext;
    for (const Value& entry : saved.items()) {
        const Value& url = entry[kHistoryURLKey];
        if (!entry.isObject() || !url.isString() || url.string().empty()) {
            continue;
        }
        // Hides the bar of the stack holding the previous flagged screen just before this entry's
        // screen is pushed over it, as it was when saved; wasHidden lets that be undone if this
        // entry opens nothing.
        const bool wasHidden = hideUnderNext && hideUnderNext->isNavigationBarHidden();
        if (hideUnderNext) {
            hideUnderNext->setNavigationBarHidden(true, false);
        }
        // In an empty window the first screen that opens becomes the root; later ones are pushed.
        auto controller = open(url.string(), {}, false);
        if (!controller) {
            // A failed entry puts the bar back, and the pending hide carries over to the next
            // entry.
            if (hideUnderNext) {
                hideUnderNext->setNavigationBarHidden(wasHidden, false);
            }
            continue;
        }
        hideUnderNext.reset();
        // The flag goes back on the known entry so the next save writes it again, and the screen's
        // navigation controller is kept to hide its bar when the next entry comes.
        if (entry[kHistoryHideNavigationBarKey].boolValue()) {
            if (Known* k = known(*controller)) {
                k->hidesNavigationBar = true;
            }
            hideUnderNext = controller->navigationController();
        }
        last = controller;
    }
    // persistViewControllers does not look at restoring_, so this one save runs and records the
    // stack as restored, without the skipped entries.
    if (last) {
        persistViewControllers();
    }
    return last;
}

namespace {
    // Registers resetGlobal at the Screens tier during static initialisation; the constant exists
    // only so that call runs.
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Screens, [] { Navigator::resetGlobal(); });
}

}
