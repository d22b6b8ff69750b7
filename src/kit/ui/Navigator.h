#pragma once

#include "kit/base/URL.h"
#include "kit/base/Value.h"
#include "kit/ui/URLPattern.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class NavigationController;
class TabBarController;
class ViewController;
class Window;

// New: a new screen for every open. Shared: one screen per URL (without its
// query) for the life of the navigator. Modal: a new screen presented
// modally in a navigation controller of its own.
enum class RouteKind { New, Shared, Modal };

// None: nothing is saved. Top: the stack of the window's root navigation
// controller is saved after every open, every change of that stack (a
// screen pushed, popped or closed) and on request.
enum class NavigatorPersistence { None, Top };

// Screens open each other through URLs. The URL map turns a URL into a
// screen (or a call on a live object); the navigator shows that screen
// where the user is.
//
//     navigator.map("lk://threadTableView/(initWithThreadID:)",
//         [](const std::string& id, const kit::Value& query) {
//             return std::make_shared<ThreadTableViewController>(id, query);
//         });
//     navigator.open("lk://threadTableView/42?title=" + kit::escapeQueryComponent(title));
//
// A pattern's last path part in brackets takes one path part of the URL and
// hands it, percent-decoded, to the factory; patterns without one hand over
// the empty text. A literal pattern beats one with a parameter, and both beat
// the catch-all "*"; among equals the latest mapping wins. Routes may have an
// owner (the screen that mapped them), so that two screens mapping the same
// pattern each remove only their own mapping.
class Navigator : public Object {
public:
    using Factory = std::function<std::shared_ptr<ViewController>(const std::string& argument, const Value& query)>;
    using Handler = std::function<void(const std::string& argument, const Value& query)>;

    static constexpr const char* kHistoryKey = "LKNavigatorHistory";
    static constexpr const char* kHistoryURLKey = "__navigatorURL__";
    static constexpr const char* kHistoryHideNavigationBarKey = "__hide_navbar_when_pushed__";

    // How the last open ended, for tests and the presenter.
    enum class Presentation { Refused, Root, Pushed, PoppedTo, Modal, Handled, System };
    struct OpenRecord {
        std::string url;
        std::string pattern;
        Presentation presentation = Presentation::Refused;
        bool animated = false;
        int transition = 0;
    };

    Navigator() = default;
    ~Navigator() override;

    // The process's navigator, made on first use. Tests start each case afresh.
    static std::shared_ptr<Navigator> global();
    static void setGlobal(std::shared_ptr<Navigator> navigator);
    static void resetGlobal();

    // Where screens are shown; the shared window unless set.
    std::shared_ptr<Window> window() const;
    void setWindow(std::shared_ptr<Window> window) { window_ = std::move(window); }

    // The URL map. `transition` is the platform's transition number,
    // recorded with each open of the route.
    void map(std::string pattern, Factory factory, RouteKind kind = RouteKind::New, int transition = 0,
        const Object* owner = nullptr);
    // A route served by a live object: opening it calls `handler`. The object
    // is its owner; the route lapses with it.
    void mapObject(std::string pattern, const std::shared_ptr<Object>& object, Handler handler);
    // Removes the owner's mappings of the pattern (ownerless ones with no
    // owner). Answers whether one was removed.
    bool remove(std::string_view pattern, const Object* owner = nullptr);
    void removeAllOwnedBy(const Object* owner);
    // The pattern a URL resolves to, if any.
    std::optional<std::string> patternForURL(std::string_view url) const;

    // Opens a URL: makes (or finds) the screen and pushes it on the
    // navigation controller the user is in (the selected tab's, or the top
    // modal screen's), presents it modally, or calls the live object. The
    // URL's own query, percent-decoded, and `query` (whose values win, and
    // may carry objects) reach the factory as one object. Answers the screen
    // shown or found, or null.
    std::shared_ptr<ViewController> open(std::string_view url, const Value& query = {}, bool animated = true);
    // Opens a URL that came from outside content (a link in a post, an ad
    // page): only http and https (through their routes or the web page),
    // mailto (handed to the system) and the "lk://" routes allowed from
    // content. Answers whether it opened anything.
    bool openFromContent(std::string_view url, const Value& query = {}, bool animated = true);
    // Lets content open the route of this pattern.
    void allowFromContent(std::string pattern) { contentPatterns_.insert(std::move(pattern)); }

    // Makes (or finds, for a shared route) the screen without showing it.
    std::shared_ptr<ViewController> viewControllerForURL(std::string_view url, const Value& query = {});
    // The shared screen or live object that serves the URL; never makes one.
    std::shared_ptr<Object> objectForURL(std::string_view url) const;
    // The URL a screen was opened with; empty when unknown.
    std::string URLForViewController(const ViewController& controller) const;
    // The URL's query merged with `query`, as a factory receives it.
    static Value queryForURL(std::string_view url, const Value& query);

    // Tabs each opened from a URL in a navigation controller of its own.
    void setTabURLs(TabBarController& tabBar, const std::vector<std::string>& urls);

    // The screens of the window: its root, and what the user sees.
    std::shared_ptr<ViewController> rootViewController() const;
    std::shared_ptr<ViewController> visibleViewController() const;

    // Saved history, under kHistoryKey in the standard user defaults.
    NavigatorPersistence persistenceMode() const { return persistence_; }
    void setPersistenceMode(NavigatorPersistence mode) { persistence_ = mode; }
    void persistViewControllers();
    // Opens the saved URLs in order, without animation: the first becomes
    // the root, the others are pushed. Entries that are not dictionaries
    // with a URL text, or whose URL opens nothing, are skipped. An entry's
    // hidden-bar flag hides the bar as the next screen is pushed over it;
    // the last screen shows the bar as it sets it. Answers the last screen
    // restored, or null when none was.
    std::shared_ptr<ViewController> restoreViewControllers();

    bool hideCopyLink() const { return hideCopyLink_; }
    void setHideCopyLink(bool hide) { hideCopyLink_ = hide; }
    bool supportsShakeToReload() const { return shakeToReload_; }
    void setSupportsShakeToReload(bool on) { shakeToReload_ = on; }

    const std::optional<OpenRecord>& lastOpen() const { return lastOpen_; }

private:
    struct Route {
        URLPattern pattern;
        Factory factory;
        Handler handler;
        RouteKind kind = RouteKind::New;
        int transition = 0;
        const Object* owner = nullptr;
        bool objectRoute = false;
        std::weak_ptr<Object> object;
        std::uint64_t order = 0;
    };
    struct Known {
        std::weak_ptr<ViewController> controller;
        std::string url;
        bool hidesNavigationBar = false;
    };

    const Route* match(const URL& url, std::string* argument) const;
    std::shared_ptr<ViewController> make(const Route& route, const URL& url, std::string_view text, const std::string& argument,
        const Value& query, bool* existing);
    void remember(const std::shared_ptr<ViewController>& controller, const std::string& url);
    Known* known(const ViewController& controller);
    void noteBarOfTop(const std::shared_ptr<NavigationController>& nav);
    bool popToIfShown(const std::shared_ptr<ViewController>& controller, bool animated);
    void prune();
    // Saves the history whenever the root navigation controller's stack changes.
    void watchRoot();

    std::shared_ptr<Window> window_;
    std::vector<Route> routes_;
    std::uint64_t nextOrder_ = 1;
    std::vector<std::pair<std::string, std::shared_ptr<ViewController>>> shared_;
    std::vector<Known> known_;
    std::set<std::string> contentPatterns_;
    NavigatorPersistence persistence_ = NavigatorPersistence::None;
    bool restoring_ = false;
    bool hideCopyLink_ = false;
    bool shakeToReload_ = true;
    std::optional<OpenRecord> lastOpen_;
};

}
