#pragma once

#include "core/RouteEntry.h"
#include "kit/base/RunLoop.h"
#include "kit/base/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Navigator;
class StyleSheet;
}

namespace cq {

// The application object: it takes the edition's options, answers the
// platform's lifecycle callbacks (through ColloquoDelegate), maps the
// screens' routes and starts one of the two launch roads. The branded
// edition opens its one forum's shell; the multi-forum edition restores the
// saved navigation or opens the home launcher.
//
// One instance, made on first use and kept for the life of the process.
// Main loop only.
class ColloquoApplication {
public:
    // Where the launch options carry the payload of the notification that
    // launched the program.
    static constexpr const char* kRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";

    static ColloquoApplication& application();
    // Drops the instance; the next application() makes a new one (tests).
    static void resetShared();

    ColloquoApplication(const ColloquoApplication&) = delete;
    ColloquoApplication& operator=(const ColloquoApplication&) = delete;

    // Stores the edition's options in DataManager, which is made here on
    // first use and applies "CQ_DEFAULT_PREFERENCE_OVERRIDE".
    void setOptions(kit::Value options);
    void setDefaultPreferences(kit::Value preferences);
    void setDefaultStyleSheet(std::shared_ptr<kit::StyleSheet> sheet);

    // Reads the preferences and launches, opening the forum that a launch
    // notification's "f" names when it is stored with an address. Always true.
    bool didFinishLaunchingWithOptions(const kit::Value& launchOptions);
    // The launch screen's moment (a timer on the main loop, which runs on
    // meanwhile: a signal or a key is taken at once), then the common start
    // and the edition's road. `forumID`: a stored forum to open above the
    // home launcher (multi-forum edition only).
    void launchApplication(std::optional<int> forumID);
    // How long the launch screen stays up.
    static constexpr double kLaunchWait = 1.0;
    // The branded start: stores the forum's row and opens its shell.
    void goBranded();

    void didRegisterForRemoteNotificationsWithDeviceToken(const kit::Bytes& deviceToken);
    // Tells the user; the program goes on without push.
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& errorDescription);
    // The return from the social network's sign-in page.
    bool handleOpenURL(const std::string& url);
    void didEnterBackground();
    void willTerminate();
    void willEnterForeground();

    // Set when a launch notification named a stored forum.
    bool overrideRestore() const { return overrideRestore_; }

    // The route table lives with the composition root, which alone knows
    // every screen; the entry points (and the tests' harness) hand it over
    // before the application is made.
    struct RouteSource {
        std::vector<RouteEntry> (*standard)() = nullptr;
        void (*registerAll)(kit::Navigator& navigator, const std::vector<RouteEntry>& entries) = nullptr;
    };
    static void setRouteSource(RouteSource source);

    // The routes that launchApplication() maps; the standard table unless
    // replaced (tests put stand-in screens in place).
    const std::vector<RouteEntry>& routes() const { return routes_; }
    void setRoutes(std::vector<RouteEntry> routes) { routes_ = std::move(routes); }

    // The rating prompt's events, sent with the options "CQ_BRANDED_FORUM_NAME"
    // and "CQ_BRANDED_APP_ID" (absent in the multi-forum edition).
    enum class RatingEvent { Launched, EnteredForeground };
    using RatingHook = std::function<void(RatingEvent, const kit::Value& forumName, const kit::Value& appID)>;
    // The events go to the rating prompt (Nudgewell) unless a hook is set
    // (tests); nullptr gives them back to the prompt.
    void setRatingHook(RatingHook hook) { ratingHook_ = std::move(hook); }

private:
    ColloquoApplication();

    // The stored forum that a launch notification's payload names, when its
    // row has an address.
    static std::optional<int> launchForum(const kit::Value& launchOptions);
    void startApplication(std::optional<int> forumID);
    void multiForumRoad(std::optional<int> forumID);
    // Rewrites the saved navigation history before the navigator restores it.
    void rewriteHistory(std::optional<int> forumID, bool restoreSession);
    void registerForPush();
    void sendRatingEvent(RatingEvent event);

    bool overrideRestore_ = false;
    kit::Timer launchWait_;
    std::vector<RouteEntry> routes_;
    RatingHook ratingHook_;
};

}
