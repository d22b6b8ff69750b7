#include "core/ForumTabBarController.h"

#include "core/Branding.h"
#include "core/BuildSettings.h"
#include "core/CQFormDataRequest.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "core/JSONValue.h"
#include "core/ReloadsOnAppear.h"
#include "core/SignInRefresh.h"
#include "kit/base/Bundle.h"
#include "kit/base/Device.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/base/Text.h"
#include "kit/base/URL.h"
#include "kit/base/UserDefaults.h"
#include "kit/net/FormRequestDelegate.h"
#include "kit/ui/Application.h"
#include "kit/ui/ImageCache.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/Window.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace cq {

namespace {

constexpr const char* kTabOrderKey = "CQ_TABORDER";
constexpr const char* kExtraTabsKey = "CQ_EXTRATABS";

// Digits only, within int: ids travel into routes and the store.
std::optional<int> decimal(std::string_view text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The keys of an array of texts, each once, in order.
void appendKeys(std::vector<std::string>& keys, const kit::Value& list)
{
    for (const auto& item : list.items())
        if (item.isString() && std::find(keys.begin(), keys.end(), item.string()) == keys.end())
            keys.push_back(item.string());
}

// "r,g,b" with each part a whole number from 0 to 255; anything else is no colour.
std::optional<kit::Color> navbarColor(const kit::Value& navbg)
{
    if (!navbg.isString())
        return std::nullopt;
    std::vector<int> parts;
    std::string_view rest = navbg.string();
    while (true) {
        auto comma = rest.find(',');
        std::string_view part = rest.substr(0, comma);
        part = kit::trim(part, " ");
        auto value = decimal(part);
        if (!value || *value > 255)
            return std::nullopt;
        parts.push_back(*value);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (parts.size() != 3)
        return std::nullopt;
    return kit::Color::rgb(parts[0], parts[1], parts[2], 1);
}

// A text value of a reply, or the fallback when it is missing or empty.
std::string textOr(const kit::Value& value, const char* fallback)
{
    std::string text = value.isNil() ? std::string() : value.stringValue();
    return text.empty() ? std::string(fallback) : text;
}

bool isBuiltInKey(const std::string& key)
{
    static const char* const builtIn[] = { "current", "forums", "pms", "news", "profile", "search", "subs", "online",
        "push", "help" };
    return std::any_of(std::begin(builtIn), std::end(builtIn), [&](const char* k) { return key == k; });
}

}

std::optional<ForumTabBarController::ForumIDForm> ForumTabBarController::parseForumID(std::string_view text)
{
    const auto dash = text.find('-');
    auto forumID = decimal(text.substr(0, dash));
    if (!forumID)
        return std::nullopt;
    ForumIDForm form;
    form.forumID = *forumID;
    if (dash != std::string_view::npos) {
        std::string_view rest = text.substr(dash + 1);
        form.jumpToForum = decimal(rest.substr(0, rest.find('-'))).value_or(0);
    }
    return form;
}

std::shared_ptr<ForumTabBarController> ForumTabBarController::initWithForumID(const std::string& forumID,
    const kit::Value& query)
{
    auto form = parseForumID(forumID);
    if (!form) {
        kit::Log::warning(kit::format("The forum shell was asked to open the malformed forum id %@",
            { kit::arg(forumID) }));
        return nullptr;
    }
    auto shell = std::make_shared<ForumTabBarController>(*form, query);
    shell->start();
    return shell;
}

ForumTabBarController::ForumTabBarController(ForumIDForm form, kit::Value query)
    : forumID_(form.forumID)
    , jumpToForum_(form.jumpToForum)
    , query_(std::move(query))
    , replies_(handling())
    , checkIns_(checkInHandling())
{
    setHidesBottomBarWhenPushed(true);
    hud_ = kit::ProgressOverlay::over(view());
    setMoreNavigationBarTint(kit::StyleSheet::global()->navigationBarTintColor());
}

ForumTabBarController::~ForumTabBarController() = default;

std::shared_ptr<ForumTabBarController> ForumTabBarController::self()
{
    return std::static_pointer_cast<ForumTabBarController>(shared_from_this());
}

// What needs the shell's own shared pointer, so not the constructor's work.
void ForumTabBarController::start()
{
    auto me = self();
    setDelegate(std::weak_ptr<kit::TabBarControllerDelegate>(me));
    replies_.handling().alertDelegate = std::weak_ptr<kit::AlertViewDelegate>(me);

    // Nothing that the forum open before said reaches this one, however it was left.
    DataManager::sharedDataManager().forgetForumConfig();
    DataManager::sharedDataManager().setCurrentForumID(forumID_);

    std::weak_ptr<ForumTabBarController> weak = me;
    auto& center = kit::NotificationCenter::defaultCenter();
    foregroundObserver_ = center.addObserver(kit::Application::kWillEnterForegroundNotification, [weak](const kit::Notification&) {
        if (auto shell = weak.lock())
            shell->applicationWillEnterForeground();
    });
    modalLoginObserver_ = center.addObserver("modalLoginDisappeared", [weak](const kit::Notification&) {
        if (auto shell = weak.lock())
            shell->modalLoginDisappeared();
    });
    countsObserver_ = center.addObserver("setCounts", [weak](const kit::Notification& note) {
        if (auto shell = weak.lock())
            shell->setCounts(note.object);
    });

    // Pictures of the forum that was open before must not show in this one.
    kit::ImageCache::shared().removeAll(true);

    sendCheckIn();
    if (!cqIsBranded)
        initialLoad();
}

ReplyHandler::Handling ForumTabBarController::handling()
{
    ReplyHandler::Handling h;
    h.success = [this](CQFormDataRequest& request, const kit::Value& reply) { signInSucceeded(request, reply); };
    h.hideLoading = [this] { hud_->hide(); };
    // A refused sign-in forgets the pair it sent: kept, it would be sent
    // again at every opening and the forum's own Login form never reached.
    // An unreadable reply or a connection failure only ends the shell: a
    // passing server fault says nothing about the password.
    h.afterErrorAlert = [this](CQFormDataRequest& request, const kit::Value&) {
        if (request.mode() == kLoginMode) {
            DataManager::sharedDataManager().forgetRefusedCredentials(
                forumID_, request.getPostValueForKey("username"), request.getPostValueForKey("password"));
            signInRefused();
        }
        noteAlert();
    };
    h.afterParseErrorAlert = [this](CQFormDataRequest&) { noteAlert(); };
    h.afterConnectionErrorAlert = [this](CQFormDataRequest&, const kit::HttpError&) { noteAlert(); };
    return h;
}

// The check-in's reply only carries the affiliate settings, so it never
// shows an alert and never ends the shell: its failures are logged.
ReplyHandler::Handling ForumTabBarController::checkInHandling()
{
    ReplyHandler::Handling h;
    h.success = [this](CQFormDataRequest&, const kit::Value& reply) { checkInFinished(reply); };
    h.logsFailuresAs = "The forum check-in";
    return h;
}

void ForumTabBarController::sendCheckIn()
{
    checkIns_.send(BuildSettings::current().centralRequestURL(), kCheckInMode,
        { { "cmd", "p" }, { "forumid", std::to_string(forumID_) } });
}

void ForumTabBarController::checkInFinished(const kit::Value& reply)
{
    const auto& data = reply["data"];
    if (!data.isObject())
        return;
    auto& hub = DataManager::sharedDataManager();
    if (!data["vigsubid"].isNil())
        hub.setViglinkSubID(data["vigsubid"].stringValue());
    if (!data["vigapi"].isNil())
        hub.setViglinkAPIKey(data["vigapi"].stringValue());
}

void ForumTabBarController::initialLoad()
{
    auto& hub = DataManager::sharedDataManager();

    const auto base = hub.forumRequestURL();
    auto request = CQFormDataRequest::requestWithURL(base ? *base + "/colloquo/request.php" : std::string());
    request->setPostValue("cmd", "login");

    auto credentials = hub.credentialsForCurrentForum();
    if (credentials && !credentials->username.empty() && !credentials->password.empty()) {
        request->setMode(kLoginMode);
        request->setPostValue("username", credentials->username);
        request->setPostValue("password", credentials->password);
        if (cqIsBranded && !hub.deviceToken().empty()) {
            request->setPostValue("token", hub.deviceToken());
            request->setPostValue("cq_b", 1);
        } else if (!cqIsBranded && hub.tryingToUsePush()) {
            request->setPostValue("cq_username", hub.pushUserName());
        }
    } else {
        request->setMode(kGuestLoginMode);
    }
    // One sign-in at a time, the sign-in form's included: one asked for
    // while another is out (Try Again pressed again, a return to the
    // foreground) is refused, and the one out answers for both. Sent again,
    // the forum could take the first and its reply be lost.
    const bool signedIn = hub.loggedIn();
    if (!replies_.sendCommand(ReplyHandler::signInCommand(), request))
        return;
    signedInBefore_ = signedIn;
    hud_->setText(kit::localized(request->mode() == kLoginMode ? "Logging in..." : "Loading..."));
    hud_->show();
}

void ForumTabBarController::signInSucceeded(CQFormDataRequest& request, const kit::Value& reply)
{
    const int mode = request.mode();
    if (mode != kLoginMode && mode != kGuestLoginMode)
        return;
    auto& hub = DataManager::sharedDataManager();
    const auto& data = reply["data"];
    hub.setForumVersion(textOr(data["v"], "1.0"));
    hub.setForumPlatform(textOr(data["p"], "vb38"));

    if (mode == kLoginMode) {
        const auto& authenticated = data["authenticated"];
        if (!authenticated.boolValue()) {
            // Only the plug-in's own "no" makes the saved pair wrong; a
            // reply that does not say keeps it for the next time.
            if (!authenticated.isNil())
                signInRefused();
            showLoginFailure(!authenticated.isNil());
            return;
        }
        hub.setLoggedIn(true);
        applyForumFlags(data);
        // A name of digits may come as a number; it is still the name.
        if (!data["username"].isNil())
            hub.setLoggedInUsername(data["username"].stringValue());
        if (cqIsBranded && !hub.deviceToken().empty())
            hub.setPushToken();
        signedInOrGuest();
        return;
    }

    // The forum's session is a guest's now, whoever was signed in before.
    hub.setLoggedIn(false);
    hub.setLoggedInUsername({});
    applyForumFlags(data);
    if (data["requires_authentication"].boolValue()) {
        requiresLogin_ = true;
        openModalLogin();
        return;
    }
    signedInOrGuest();
}

// Tabs are built by the first sign-in that gets through, whichever it was.
// A later one (after the modal login form, or a sign-out that the forum
// answered by asking for an account) changes who the screens were built
// for, so they reload when next shown. The foreground refresh only asks the
// lists for news, unless it finds another user (a guest) than the screens
// show.
void ForumTabBarController::signedInOrGuest()
{
    const bool refreshing = reloggingIn_;
    reloggingIn_ = false;
    if (tabBuildCount_ == 0) {
        setupTabs();
        return;
    }
    if (DataManager::sharedDataManager().loggedIn() != signedInBefore_) {
        screensChangeHands();
        return;
    }
    if (!refreshing) {
        SignInRefresh::post();
        return;
    }
    auto& center = kit::NotificationCenter::defaultCenter();
    center.post("reloadPMs");
    center.post("reloadSubs");
}

void ForumTabBarController::signInRefused()
{
    // The session the forum kept is no longer the user's: signed out
    // everywhere at once, as a sign-out does.
    DataManager::sharedDataManager().setLoggedIn(false);
    if (tabBuildCount_ > 0 && signedInBefore_)
        screensChangeHands();
}

void ForumTabBarController::screensChangeHands()
{
    auto keep = self();
    const bool signedIn = DataManager::sharedDataManager().loggedIn();
    signedInBefore_ = signedIn;
    if (signedIn)
        SignInRefresh::post();
    else
        SignInRefresh::signedOut();
    // The screen shown reloads now, as it would when shown again: badges,
    // menus and the Login button change at once, not at the next tab.
    if (appearance() == Appearance::Appeared) {
        if (auto tab = selectedViewController()) {
            tab->disappear(false);
            tab->appear(false);
        }
    }
}

void ForumTabBarController::applyForumFlags(const kit::Value& data)
{
    auto& hub = DataManager::sharedDataManager();
    hub.setShowCMS(false);
    // A forum without a news section of its own must not open the section
    // of the forum that was open before.
    hub.setDefaultCMSSection(0);
    if (data["cms"].boolValue()) {
        hub.setShowCMS(true);
        if (data.has("cms_section"))
            hub.setDefaultCMSSection(data["cms_section"].intValue());
    }
    // Each sign-in's reply says all of the forum's flags: one it leaves out
    // is off, whatever the forum open before said.
    hub.setAllowRegistration(data.has("reg"));
    hub.setAlbumsEnabled(data.has("albums"));
    if (data.has("navbg")) {
        if (auto tint = navbarColor(data["navbg"]))
            hub.setNavbarTint(*tint);
    } else {
        hub.setNavbarTint(hub.colorOption("CQ_NAVBAR_TINT").value_or(kit::Color::rgb(40, 109, 160)));
    }
    if (data["gan"].isString() && !data["gan"].string().empty())
        hub.googleAnalyticsStart(data["gan"].string());
    if (cqIsBranded && data["fb"].isString() && !data["fb"].string().empty())
        hub.initFacebook(data["fb"].string());
    hub.setAdMobPublisherID(data.has("admob") ? data["admob"].stringValue() : std::string());
    setMoreNavigationBarTint(kit::StyleSheet::global()->navigationBarTintColor());
}

void ForumTabBarController::showLoginFailure(bool forgetCredentials)
{
    if (forgetCredentials)
        DataManager::sharedDataManager().clearCredentialsForCurrentForum();
    kit::AlertView::make(kit::localized("Error"),
        kit::localized("The saved login and password are incorrect.  Colloquo is unable to automatically log you in."),
        std::weak_ptr<kit::AlertViewDelegate>(self()), kit::localized("OK"))
        ->show();
    noteAlert();
}

void ForumTabBarController::noteAlert()
{
    std::erase_if(alerts_, [](const auto& a) { return a.expired(); });
    if (auto alert = kit::Window::shared()->topAlert()) {
        alerts_.push_back(alert);
        lastFailure_ = alert->message().empty() ? alert->title() : alert->message();
    }
}

void ForumTabBarController::openModalLogin()
{
    kit::Navigator::global()->open("lk://loginView/modal");
}

// ---- Tabs -----------------------------------------------------------------

std::vector<std::string> ForumTabBarController::tabOrder() const
{
    auto& hub = DataManager::sharedDataManager();
    std::vector<std::string> order;
    const kit::Value saved = kit::UserDefaults::standard().objectForKey(kTabOrderKey);
    if (saved.isArray()) {
        appendKeys(order, saved);
    } else if (hub.option(kTabOrderKey).isArray()) {
        appendKeys(order, hub.option(kTabOrderKey));
    } else {
        appendKeys(order, kit::Array { "forums", "current", "pms", "news", "profile", "search", "subs", "online",
                              "push", "help" });
    }

    // Every order is completed with the keys it lacks, so the tabs are the
    // same whether or not the user has ever rearranged them: an extra tab of
    // the edition shows from the start, not only after a rearrangement.
    kit::Value full = kit::Array { "current", "forums", "pms", "news", "profile", "search", "subs", "online" };
    if (cqIsBranded)
        full.push("push");
    full.push("help");
    for (const auto& key : hub.option(kExtraTabsKey).keys())
        full.push(key);
    appendKeys(order, full);
    return order;
}

std::optional<std::string> ForumTabBarController::routeForTab(const std::string& key) const
{
    auto& hub = DataManager::sharedDataManager();
    const auto& extras = hub.option(kExtraTabsKey);
    // An extra tab's route replaces a built-in one; a route that is not a
    // text leaves the built-in tab as it was.
    if (const auto& route = extras[key]; extras.isObject() && route.isString() && !route.string().empty())
        return route.string();
    if (key == "forums") {
        if (jumpToForum_ == 0)
            return std::string("lk://forumTableView/index");
        const auto& title = query_["title"];
        if (title.isString() && !title.string().empty())
            return kit::format("lk://forumTableViewJump/%d?title=%@",
                { kit::arg(jumpToForum_), kit::arg(kit::escapeQueryComponent(title.string())) });
        return kit::format("lk://forumTableViewJump/%d", { kit::arg(jumpToForum_) });
    }
    if (key == "current")
        return std::string("lk://forumTableView/newthreads");
    if (key == "pms")
        return std::string(hub.isXEN() || hub.isIPB() || hub.whichVB() == 50 ? "lk://conversations" : "lk://PMs");
    if (key == "news")
        return hub.showCMS() ? std::optional<std::string>("lk://newsSection/-1") : std::nullopt;
    if (key == "profile")
        return std::string("lk://profile");
    if (key == "search")
        return std::string("lk://search");
    if (key == "subs")
        return std::string("lk://subscriptions");
    if (key == "online") {
        bool shown = true;
        if (hub.isVB())
            shown = DataManager::versionCompare(hub.forumVersion(), "1.2.7") >= 0;
        else if (hub.isPHPBB())
            shown = DataManager::versionCompare(hub.forumVersion(), "1.0.0") >= 0;
        return shown ? std::optional<std::string>("lk://online") : std::nullopt;
    }
    if (key == "push")
        return cqIsBranded ? std::optional<std::string>("lk://settings") : std::nullopt;
    if (key == "help")
        return std::string("lk://help");
    return std::nullopt;
}

std::shared_ptr<kit::ViewController> ForumTabBarController::rootOf(const std::shared_ptr<kit::ViewController>& tab)
{
    if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(tab))
        return nav->rootViewController();
    return tab;
}

void ForumTabBarController::setupTabs()
{
    auto keep = self();
    buildTabs(tabOrder());
    ++tabBuildCount_;

    setMoreNavigationBarTint(kit::StyleSheet::global()->navigationBarTintColor());
    if (jumpToForum_ != 0) {
        if (auto forums = tabForKey("forums"))
            setSelectedViewController(forums.get());
    }
}

void ForumTabBarController::buildTabs(const std::vector<std::string>& keys)
{
    std::vector<std::pair<std::string, std::string>> wanted;
    std::vector<std::string> urls;
    for (const auto& key : keys) {
        if (auto route = routeForTab(key)) {
            wanted.emplace_back(key, *route);
            urls.push_back(*route);
        }
    }
    auto navigator = kit::Navigator::global();
    navigator->setTabURLs(*this, urls);

    // The navigator leaves out routes that open nothing (screens not built
    // yet among them); the tabs that remain keep the order of their URLs.
    tabs_.clear();
    std::size_t next = 0;
    for (const auto& tab : viewControllers()) {
        auto root = rootOf(tab);
        std::string url = navigator->URLForViewController(*tab);
        if (url.empty() && root)
            url = navigator->URLForViewController(*root);
        while (next < wanted.size() && wanted[next].second != url)
            ++next;
        if (next == wanted.size())
            break;
        tabs_.push_back({ wanted[next].first, root });
        ++next;
    }
}

void ForumTabBarController::showSignInRetry()
{
    // Tabs that an earlier sign-in built lack nothing.
    if (tabBuildCount_ > 0)
        return;
    if (auto screen = retryScreen_.lock()) {
        screen->setReason(lastFailure_);
        return;
    }
    auto keep = self();
    buildTabs({ "push", "help" });
    std::weak_ptr<ForumTabBarController> weak = keep;
    auto retry = std::make_shared<SignInRetryViewController>(lastFailure_, [weak] {
        if (auto shell = weak.lock())
            shell->initialLoad();
    });
    auto tab = kit::NavigationController::withRoot(retry);
    tab->setTabBarItem(retry->tabBarItem());
    auto tabs = viewControllers();
    tabs.insert(tabs.begin(), tab);
    setViewControllers(std::move(tabs));
    setSelectedIndex(0);
    tabs_.insert(tabs_.begin(), { "signin", retry });
    retryScreen_ = retry;
}

bool ForumTabBarController::replaceTab(const kit::ViewController& tab, std::shared_ptr<kit::ViewController> replacement)
{
    const kit::ViewController* oldRoot = nullptr;
    for (const auto& vc : viewControllers())
        if (vc.get() == &tab)
            oldRoot = rootOf(vc).get();
    auto newRoot = rootOf(replacement);
    if (!replaceViewController(tab, replacement))
        return false;
    for (auto& entry : tabs_)
        if (entry.root.lock().get() == oldRoot)
            entry.root = newRoot;
    return true;
}

std::vector<std::string> ForumTabBarController::tabKeys() const
{
    std::vector<std::string> keys;
    for (const auto& tab : viewControllers())
        if (auto key = keyOf(*rootOf(tab)))
            keys.push_back(*key);
    return keys;
}

std::optional<std::string> ForumTabBarController::keyOf(const kit::ViewController& root) const
{
    for (const auto& tab : tabs_)
        if (tab.root.lock().get() == &root)
            return tab.key;
    return std::nullopt;
}

std::shared_ptr<kit::ViewController> ForumTabBarController::tabForKey(const std::string& key) const
{
    for (const auto& tab : viewControllers()) {
        auto root = rootOf(tab);
        if (root && keyOf(*root) == key)
            return tab;
    }
    return nullptr;
}

void ForumTabBarController::tabBarControllerDidEndCustomizingViewControllers(kit::TabBarController&,
    const std::vector<std::shared_ptr<kit::ViewController>>& viewControllers, bool changed)
{
    if (!changed)
        return;
    std::vector<std::string> keys;
    for (const auto& tab : viewControllers) {
        auto root = rootOf(tab);
        if (!root)
            continue;
        auto key = keyOf(*root);
        // The edition may name the forum screens and the screens of its own
        // tabs itself; every other tab is saved under the key it was built for.
        if (!key || *key == "forums" || *key == "current" || !isBuiltInKey(*key)) {
            if (auto own = brandingSaveTabs(keys, *root)) {
                keys.push_back(*own);
                continue;
            }
        }
        if (key)
            keys.push_back(*key);
    }
    kit::Value list = kit::Value::array();
    for (auto& key : keys)
        list.push(std::move(key));
    auto& defaults = kit::UserDefaults::standard();
    defaults.setObject(kTabOrderKey, std::move(list));
    defaults.synchronize();
}

// ---- Badges -----------------------------------------------------------------

bool ForumTabBarController::setBadge(const std::string& key, const kit::Value& count)
{
    auto tab = tabForKey(key);
    if (!tab)
        return false;
    auto& item = tab->tabBarItem();
    const int n = count.intValue();
    std::optional<std::string> badge;
    if (n >= 1)
        badge = std::to_string(n);
    if (item->badgeValue() == badge)
        return false;
    item->setBadgeValue(badge);
    return true;
}

void ForumTabBarController::setCounts(const kit::Value& counts)
{
    auto markReload = [this](const std::string& key) {
        if (auto root = std::dynamic_pointer_cast<ReloadsOnAppear>(rootOf(tabForKey(key))))
            root->setReloadOnAppear(true);
    };

    const auto& subs = counts["sub_notices"];
    if (!subs.isNull()) {
        subCount_ = std::max(0, subs.intValue());
        if (setBadge("subs", subs) && selectedViewController() != tabForKey("subs"))
            markReload("subs");
    }
    const auto& pms = counts["pm_notices"];
    if (!pms.isNull()) {
        pmCount_ = std::max(0, pms.intValue());
        if (setBadge("pms", pms))
            markReload("pms");
    }

    // The icon follows the tabs' rule: a null count keeps the last one known.
    if (cqIsBranded) {
        const long long sum = static_cast<long long>(pmCount_) + subCount_;
        kit::Application::shared().setIconBadgeNumber(static_cast<int>(std::min<long long>(sum, INT_MAX)));
    }
}

// ---- Lifecycle ---------------------------------------------------------------

void ForumTabBarController::applicationWillEnterForeground()
{
    auto& hub = DataManager::sharedDataManager();
    // Only the shell of the open forum: another forum's credentials must not
    // be sent to it.
    if (hub.currentForumID() != forumID_)
        return;
    // A shell that never got through tries again at every return.
    if (!retryScreen_.expired()) {
        initialLoad();
        return;
    }
    if (hub.pRefreshLogin()) {
        reloggingIn_ = true;
        initialLoad();
        return;
    }
    auto& center = kit::NotificationCenter::defaultCenter();
    center.post("reloadPMs");
    center.post("reloadSubs");
    if (cqIsBranded && !hub.deviceToken().empty())
        hub.setPushToken();
}

void ForumTabBarController::modalLoginDisappeared()
{
    if (requiresLogin_ && !DataManager::sharedDataManager().loggedIn()) {
        auto keep = self();
        leave();
        showLoginAgain_ = true;
        // A shell that cannot leave (the branded edition's first screen) has
        // already reappeared as the form went away, so it asks again now.
        if (!left_ && appearance() == Appearance::Appeared) {
            std::weak_ptr<ForumTabBarController> weak = keep;
            kit::RunLoop::main().post([weak] {
                auto shell = weak.lock();
                if (!shell || !shell->showLoginAgain_ || shell->appearance() != Appearance::Appeared
                    || shell->modalViewController())
                    return;
                shell->showLoginAgain_ = false;
                shell->openModalLogin();
            });
        }
        return;
    }
    initialLoad();
}

void ForumTabBarController::viewDidAppear(bool animated)
{
    kit::TabBarController::viewDidAppear(animated);
    auto keep = self();
    fitOverlay();
    if (cqIsBranded && !loaded_) {
        loaded_ = true;
        initialLoad();
        auto& defaults = kit::UserDefaults::standard();
        if (defaults.boolForKey("CQ_SHOWN_PUSH_NOTICE")) {
            DataManager::sharedDataManager().showChanged(keep);
        } else {
            // The first launch shows no what's-new notice.
            defaults.setObject("CQ_LAST_LAUNCHED_VERSION", kit::Bundle::main().shortVersion());
            defaults.setObject("CQ_SHOWN_PUSH_NOTICE", true);
            defaults.synchronize();
        }
    }
    if (showLoginAgain_) {
        showLoginAgain_ = false;
        openModalLogin();
    }
}

bool ForumTabBarController::shouldAutorotateToInterfaceOrientation(kit::Orientation o)
{
    return DataManager::sharedDataManager().allowsOrientation(o);
}

void ForumTabBarController::didRotateFromInterfaceOrientation(kit::Orientation from)
{
    kit::TabBarController::didRotateFromInterfaceOrientation(from);
    fitOverlay();
}

void ForumTabBarController::fitOverlay()
{
    const auto size = kit::Device::current().screenSize();
    hud_->setFrame({ 0, 0, size.width, size.height });
}

// ---- Leaving -----------------------------------------------------------------

void ForumTabBarController::alertViewDidDismissWithButtonIndex(kit::AlertView&, int)
{
    leaveOrStay();
}

void ForumTabBarController::alertViewCancel(kit::AlertView&)
{
    // Replaced by a newer alert: when that one is the shell's too, its end
    // leaves the shell; otherwise this one still does. The newer alert is
    // known only once it is up, so look on the next turn of the loop.
    std::weak_ptr<ForumTabBarController> weak = self();
    kit::RunLoop::main().post([weak] {
        auto shell = weak.lock();
        if (!shell)
            return;
        const bool anotherUp = std::any_of(shell->alerts_.begin(), shell->alerts_.end(), [](const auto& a) {
            auto alert = a.lock();
            return alert && alert->isVisible();
        });
        if (!anotherUp)
            shell->leaveOrStay();
    });
}

void ForumTabBarController::leaveOrStay()
{
    auto keep = self();
    if (!leave())
        showSignInRetry();
}

// Pops the shell off its navigation stack, once: a second alert must not pop
// the screen below it.
bool ForumTabBarController::leave()
{
    if (left_)
        return true;
    auto nav = navigationController();
    if (!nav)
        return false;
    const auto& stack = nav->viewControllers();
    auto it = std::find_if(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
    if (it == stack.end() || it == stack.begin())
        return false;
    auto keep = self();
    left_ = true;
    nav->popToViewController((it - 1)->get(), true);
    return true;
}

}
