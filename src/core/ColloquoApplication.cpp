/*
 * Runs the application's start-up and lifecycle on top of the shared data hub. One instance is
 * kept: application() creates it on demand and owns it, the constructor aborts on a second, and
 * resetShared() destroys it along with the prompt's shared state. Launch goes from
 * didFinishLaunchingWithOptions, after kLaunchWait, to startApplication. That step configures
 * shared services and routes, then takes either the single-forum branded path or the multi-forum
 * path. The route hooks in routeSource() are read by the constructor and by startApplication, so
 * they must be set before the first application() call.
 */
#include "core/ColloquoApplication.h"
#include "kit/base/SharedInstances.h"
#include "kit/net/HttpClient.h"
#include "kit/services/JumpTapService.h"
#include "kit/ui/AuthenticationPrompt.h"
#include "kit/ui/ImageCache.h"
#include "kit/ui/ImageLoader.h"

#include "core/BuildSettings.h"
#include "core/DataManager.h"
#include "core/Edition.h"
#include "core/ForumStore.h"
#include "core/Nudgewell.h"
#include "core/LKTableView.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/base/UserDefaults.h"
#include "kit/services/PushRegistration.h"
#include "kit/services/SocialSession.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Navigator.h"

#include <cstdlib>
#include <string>

namespace cq {

namespace {

// Set by the constructor; owner() holds the object when application() made it.
ColloquoApplication* instance = nullptr;

std::unique_ptr<ColloquoApplication>& owner()
{
    static std::unique_ptr<ColloquoApplication> application;
    return application;
}

ColloquoApplication::RouteSource& routeSource()
{
    static ColloquoApplication::RouteSource source;
    return source;
}

constexpr const char* kForumShellRoute = "lk://forumTabBar";
constexpr const char* kPushFailureShownKey = "CQ_PUSH_FAILURE_SHOWN";
constexpr unsigned kPushTypes = kit::PushTypeBadge | kit::PushTypeSound | kit::PushTypeAlert;

// An option's text form (a number as its decimal text); nullopt when unset.
std::optional<std::string> optionText(const kit::Value& value)
{
    if (value.isNil())
        return std::nullopt;
    return value.stringValue();
}

kit::Value historyEntry(std::string url)
{
    kit::Value entry = kit::Value::object();
    entry.set(kit::Navigator::kHistoryURLKey, std::move(url));
    return entry;
}

}

ColloquoApplication& ColloquoApplication::application()
{
    if (!instance)
        owner().reset(new ColloquoApplication());
    return *instance;
}

void ColloquoApplication::resetShared()
{
    // The object is moved out of owner() first, so owner() is already empty while its destructor
    // runs.
    auto application = std::move(owner());
    application.reset();
    instance = nullptr;
    // The prompt's counting may still run on its thread; it goes with the
    // application so that nothing outlives the world it counts in.
    Nudgewell::resetShared();
}

void ColloquoApplication::setRouteSource(RouteSource source)
{
    routeSource() = source;
}

ColloquoApplication::ColloquoApplication()
{
    // routes_ is filled before the duplicate check, so a second construction still calls the
    // standard hook before aborting.
    if (routeSource().standard)
        routes_ = routeSource().standard();
    if (instance) {
        kit::Log::error("Attempted to allocate a second instance of a singleton.");
        std::abort();
    }
    instance = this;
}

// ---- Configuration --------------------------------------------------------

void ColloquoApplication::setOptions(kit::Value options)
{
    DataManager::sharedDataManager().setOptions(std::move(options));
}

void ColloquoApplication::setDefaultPreferences(kit::Value preferences)
{
    DataManager::sharedDataManager().setDefaultPreferences(std::move(preferences));
}

void ColloquoApplication::setDefaultStyleSheet(std::shared_ptr<kit::StyleSheet> sheet)
{
    DataManager::sharedDataManager().setDefaultStyleSheet(std::move(sheet));
}

// ---- Launch ---------------------------------------------------------------

bool ColloquoApplication::didFinishLaunchingWithOptions(const kit::Value& launchOptions)
{
    DataManager::sharedDataManager().readPreferences();
    launchApplication(launchForum(launchOptions));
    return true;
}

std::optional<int> ColloquoApplication::launchForum(const kit::Value& launchOptions)
{
    const auto& payload = launchOptions[kRemoteNotificationKey];
    // Example: a payload {"f": 12} launches forum 12 only if the store knows it with a string
    // forumURL; the id returned is the stored one, read again.
    if (!payload.isObject() || !payload.has("f"))
        return std::nullopt;
    // The payload comes from outside: only a whole number (or its decimal
    // text) is a forum id. Lenient reading would turn "12abc" into forum 12.
    auto forumID = ForumStore::forumIDFromValue(payload["f"]);
    if (!forumID) {
        kit::Log::warning("Launch: the notification's forum id is not a number; starting normally");
        return std::nullopt;
    }
    auto info = DataManager::sharedDataManager().getForumInfoForForumID(*forumID);
    if (!info.isObject() || !info["forumURL"].isString())
        return std::nullopt;
    return ForumStore::forumIDFromValue(info["forumID"]);
}

void ColloquoApplication::launchApplication(std::optional<int> forumID)
{
    // The launch screen stays up for a moment.
    launchWait_ = kit::RunLoop::main().after(kLaunchWait, [this, forumID] { startApplication(forumID); });
}

void ColloquoApplication::startApplication(std::optional<int> forumID)
{
    auto& hub = DataManager::sharedDataManager();

    // Both image settings are applied at every start, and the cache starts empty.
    kit::ImageLoader::shared()->setMaxContentLength(0);
    kit::ImageCache::shared().removeAll();
    LKTableView::install();

    auto navigator = kit::Navigator::global();
    navigator->setSupportsShakeToReload(false);
    if (hub.hasOption("CQ_HIDE_COPY_LINK"))
        navigator->setHideCopyLink(true);
    // With session restore off, the navigator persists nothing.
    navigator->setPersistenceMode(hub.pRestoreSession() ? kit::NavigatorPersistence::Top : kit::NavigatorPersistence::None);

    hub.restoreCookies();
    // A forum behind HTTP authentication asks the user in a prompt.
    kit::HttpClient::shared().setCredentialProvider(kit::AuthenticationPrompt::provider());
    // Branded builds never initialise the social session.
    if (!cqIsBranded)
        hub.initFacebook(BuildSettings::current().facebookAppID);

    // Routes are registered before either path opens a URL.
    if (routeSource().registerAll)
        routeSource().registerAll(*navigator, routes_);

    if (hub.hasOption("CQ_JUMPTAP_PUBLISHER_ID"))
        kit::JumpTapService::shared().initializeAdService(true, hub.option("CQ_JUMPTAP_PUBLISHER_ID").stringValue());

    if (cqIsBranded) {
        goBranded();
        return;
    }
    multiForumRoad(forumID);
}

void ColloquoApplication::goBranded()
{
    auto& hub = DataManager::sharedDataManager();
    // The id goes into the forum shell's route and the store: an id that is
    // not a whole number is a broken build setting, and nothing is opened.
    auto forumID = ForumStore::forumIDFromValue(hub.option("CQ_BRANDED_FORUM_ID"));
    if (!forumID) {
        kit::Log::error("Launch: the branded forum id is not a number; no forum to open");
        return;
    }

    auto stored = hub.getForumInfoForForumID(*forumID);
    // A forum with no stored string favs is cached with "-1".
    std::string favs = stored["favs"].isString() ? stored["favs"].string() : std::string("-1");

    sendRatingEvent(RatingEvent::Launched);

    auto text = [&](const char* key) { return optionText(hub.option(key)); };
    // A failed store is only logged; the forum shell is still opened.
    if (!hub.cacheForumInfo(*forumID, text("CQ_BRANDED_FORUM_NAME"), text("CQ_BRANDED_FORUM_URL"), favs, std::nullopt))
        kit::Log::error("Launch: the branded forum's row could not be stored");

    // Push registration is skipped on the simulator in both paths.
    if (!cqIsSimulator)
        registerForPush();

    kit::Navigator::global()->open(kit::format("lk://forumTabBar/%@", { kit::arg(*forumID) }), {}, true);
}

void ColloquoApplication::multiForumRoad(std::optional<int> forumID)
{
    auto& hub = DataManager::sharedDataManager();
    bool restoreSession = hub.pRestoreSession();
    // History is rewritten before restoreViewControllers reads it.
    rewriteHistory(forumID, restoreSession);

    if (!cqIsSimulator) {
        sendRatingEvent(RatingEvent::Launched);
        registerForPush();
    }

    auto navigator = kit::Navigator::global();
    // Restoring is tried when the preference is on or a notification named a forum. Otherwise, or
    // when it restores nothing, the home screen opens.
    if ((restoreSession || overrideRestore_) && navigator->restoreViewControllers())
        return;
    navigator->open("lk://home", {}, false);
}

void ColloquoApplication::rewriteHistory(std::optional<int> forumID, bool restoreSession)
{
    auto& defaults = kit::UserDefaults::standard();
    kit::Value home = historyEntry("lk://home");
    // The launcher always heads the history, shown without a navigation bar.
    home.set(kit::Navigator::kHistoryHideNavigationBarKey, 1);
    kit::Value history = kit::Value::array();
    history.push(home);

    if (forumID) {
        history.push(historyEntry(kit::format("lk://forumTabBar/%@--1", { kit::arg(*forumID) })));
        defaults.setObject(kit::Navigator::kHistoryKey, std::move(history));
        overrideRestore_ = true;
        return;
    }
    // Without a forum and without restore, the saved history is left as it was.
    if (!restoreSession)
        return;
    // At most one forum shell above the launcher: the first one saved.
    kit::Value saved = defaults.objectForKey(kit::Navigator::kHistoryKey);
    for (const auto& entry : saved.items()) {
        const auto& url = entry[kit::Navigator::kHistoryURLKey];
        // The match is a substring test, so any saved URL containing the forum-shell route counts.
        if (entry.isObject() && url.isString() && url.string().find(kForumShellRoute) != std::string::npos) {
            history.push(entry);
            break;
        }
    }
    defaults.setObject(kit::Navigator::kHistoryKey, std::move(history));
}

void ColloquoApplication::registerForPush()
{
    DataManager::sharedDataManager().startPush();
    // The hub starts its push side before platform registration is requested; the answer arrives
    // through the two RemoteNotifications callbacks below.
    kit::PushRegistration::shared().registerForRemoteNotifications(kPushTypes);
}

void ColloquoApplication::sendRatingEvent(RatingEvent event)
{
    auto& hub = DataManager::sharedDataManager();
    const auto& forumName = hub.option("CQ_BRANDED_FORUM_NAME");
    const auto& appID = hub.option("CQ_BRANDED_APP_ID");
    // A hook replaces the default reporting entirely and receives the raw option values, nil ones
    // included.
    if (ratingHook_) {
        ratingHook_(event, forumName, appID);
        return;
    }
    if (event == RatingEvent::Launched)
        Nudgewell::appLaunched(true, optionText(forumName), optionText(appID));
    else
        Nudgewell::appEnteredForeground(true, optionText(forumName), optionText(appID));
}

// ---- Lifecycle ------------------------------------------------------------

void ColloquoApplication::didRegisterForRemoteNotificationsWithDeviceToken(const kit::Bytes& deviceToken)
{
    DataManager::sharedDataManager().initPushWithToken(deviceToken);
}

void ColloquoApplication::didFailToRegisterForRemoteNotificationsWithError(const std::string& errorDescription)
{
    auto message = kit::format("%@ %@",
        { kit::arg(kit::localized("Colloquo was not able to register with Apple push notification service.  Please try again later.")),
            kit::arg(errorDescription) });
    // A platform without a push service fails the same way at every start:
    // the alert is for the first start of an install, the rest go to the log.
    auto& defaults = kit::UserDefaults::standard();
    // The flag is written and synchronised before the alert shows, so later failures only log even
    // if this start ends early.
    if (defaults.boolForKey(kPushFailureShownKey)) {
        kit::Log::warning(message);
        return;
    }
    defaults.setObject(kPushFailureShownKey, kit::Value(true));
    defaults.synchronize();
    kit::AlertView::make(kit::localized("Error"), std::move(message), {}, kit::localized("OK"))->show();
}

bool ColloquoApplication::handleOpenURL(const std::string& url)
{
    const auto& session = DataManager::sharedDataManager().facebook();
    // Without a social session the URL is not handled.
    return session && session->handleOpenURL(url);
}

void ColloquoApplication::didEnterBackground()
{
    // Cookies are saved on going to the background and again at termination.
    DataManager::sharedDataManager().saveCookies();
}

void ColloquoApplication::willTerminate()
{
    DataManager::sharedDataManager().saveCookies();
}

void ColloquoApplication::willEnterForeground()
{
    sendRatingEvent(RatingEvent::EnteredForeground);
    // Preferences are read again on return to the foreground, as at launch.
    DataManager::sharedDataManager().readPreferences();
}

namespace {
    // Registered during static initialisation, so the shared-instance reset of the System tier
    // also tears down the application.
    [[maybe_unused]] const bool kResetRegistered = kit::SharedInstances::add(kit::SharedInstances::Tier::System, [] { ColloquoApplication::resetShared(); });
}

}
