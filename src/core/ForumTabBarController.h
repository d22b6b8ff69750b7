#pragma once

#include "core/ReplyHandler.h"
#include "core/SignInRetryViewController.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Value.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/TabBarController.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cq {

class CQFormDataRequest;

// The shell of one opened forum: a tab bar whose tabs hold that forum's
// screens. Opening it makes the forum the open one and sends the check-in
// to the central service; it then signs in to the forum's plug-in with the
// stored credentials, or as a guest, records what the reply says about the
// forum and builds the tabs in the user's order. It keeps the unread badges
// of the messages and subscriptions tabs and signs in again or refreshes
// when the program returns to the foreground.
//
// The route "lk://forumTabBar/(initWithForumID:)" makes it. The forum id is
// "12", or "12-34" to open sub-forum 34 in the forums tab ("12--1": none).
class ForumTabBarController : public kit::TabBarController,
                              public kit::TabBarControllerDelegate,
                              public kit::AlertViewDelegate {
public:
    // Request tags.
    static constexpr int kLoginMode = 0;
    static constexpr int kGuestLoginMode = 1;
    static constexpr int kCheckInMode = 3;

    // The platform's notification before the program returns to the foreground.

    struct ForumIDForm {
        int forumID = 0;
        // The sub-forum to open in the forums tab; 0 for none.
        int jumpToForum = 0;
    };
    // Nothing unless the forum id is a decimal number; a sub-forum part that
    // is not one means no sub-forum.
    static std::optional<ForumIDForm> parseForumID(std::string_view text);

    // The route's initialiser; null for a malformed forum id, so that the
    // route opens nothing.
    static std::shared_ptr<ForumTabBarController> initWithForumID(const std::string& forumID, const kit::Value& query);

    // Only builds the object: initWithForumID() also opens the forum, checks
    // in and signs in, which needs the shell's shared pointer.
    ForumTabBarController(ForumIDForm form, kit::Value query);
    ~ForumTabBarController() override;

    int forumID() const { return forumID_; }
    int jumpToForum() const { return jumpToForum_; }
    const kit::Value& query() const { return query_; }
    const std::shared_ptr<kit::ProgressOverlay>& hud() const { return hud_; }
    bool loaded() const { return loaded_; }
    bool requiresLogin() const { return requiresLogin_; }
    bool showLoginAgain() const { return showLoginAgain_; }
    bool reloggingIn() const { return reloggingIn_; }
    // How many times the tabs were built (once per shell).
    int tabBuildCount() const { return tabBuildCount_; }

    // Signs in with the open forum's stored credentials, or as a guest.
    void initialLoad();
    // Builds the tabs from the tab order, keeping those whose condition
    // holds and whose route opens a screen.
    void setupTabs();

    // The tab keys in the order the tabs are built from: the saved order,
    // else the edition's, else the built-in one, each completed with the keys
    // it lacks.
    std::vector<std::string> tabOrder() const;
    // The route of a tab key for the open forum; nothing when the tab is not
    // shown.
    std::optional<std::string> routeForTab(const std::string& key) const;
    // The keys of the built tabs, in their present order.
    std::vector<std::string> tabKeys() const;
    // The tab (its navigation controller) built for a key, or null.
    std::shared_ptr<kit::ViewController> tabForKey(const std::string& key) const;
    // A tab's first screen.
    static std::shared_ptr<kit::ViewController> rootOf(const std::shared_ptr<kit::ViewController>& tab);
    // Puts `replacement` in the place of a tab, under the same key (the
    // forums tab showing the index in place of a sub-forum).
    bool replaceTab(const kit::ViewController& tab, std::shared_ptr<kit::ViewController> replacement);

    // "setCounts": {"pm_notices", "sub_notices"}; a null count leaves its
    // badge as it is, an absent one counts 0.
    void setCounts(const kit::Value& counts);
    void applicationWillEnterForeground();
    void modalLoginDisappeared();

    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation o) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    void tabBarControllerDidEndCustomizingViewControllers(kit::TabBarController& tabBar,
        const std::vector<std::shared_ptr<kit::ViewController>>& viewControllers, bool changed) override;

    // Any end of the shell's alerts leaves the shell, once. A shell that has
    // nowhere to go back to (the branded edition's first screen) stays, and
    // when no sign-in ever got through it shows the tabs that need none
    // beside a "Try Again" screen; the sign-in is tried again from there and
    // on every return to the foreground.
    void alertViewDidDismissWithButtonIndex(kit::AlertView& alert, int buttonIndex) override;
    void alertViewCancel(kit::AlertView& alert) override;

    std::string typeName() const override { return "ForumTabBarController"; }

private:
    struct Tab {
        std::string key;
        std::weak_ptr<kit::ViewController> root;
    };

    std::shared_ptr<ForumTabBarController> self();
    void start();
    ReplyHandler::Handling handling();
    ReplyHandler::Handling checkInHandling();
    void sendCheckIn();
    void checkInFinished(const kit::Value& reply);
    void signInSucceeded(CQFormDataRequest& request, const kit::Value& reply);
    void applyForumFlags(const kit::Value& data);
    void signedInOrGuest();
    // The forum said no to the stored pair.
    void signInRefused();
    // The screens were built for another user (or a guest) than is signed
    // in now: they show the one signed in now, at once.
    void screensChangeHands();
    void noteAlert();
    void showLoginFailure(bool forgetCredentials);
    // Pops the shell; false when it is the first screen of its stack.
    bool leave();
    void leaveOrStay();
    void showSignInRetry();
    void buildTabs(const std::vector<std::string>& keys);
    void fitOverlay();
    void openModalLogin();
    // A tab's count and its badge; answers whether the badge changed.
    bool setBadge(const std::string& key, const kit::Value& count);
    std::optional<std::string> keyOf(const kit::ViewController& root) const;

    int forumID_;
    int jumpToForum_;
    kit::Value query_;
    std::shared_ptr<kit::ProgressOverlay> hud_;
    bool loaded_ = false;
    bool requiresLogin_ = false;
    bool showLoginAgain_ = false;
    bool reloggingIn_ = false;
    bool left_ = false;
    // Whether a user was signed in when the running sign-in went out: the
    // screens show that one.
    bool signedInBefore_ = false;
    int tabBuildCount_ = 0;
    std::vector<Tab> tabs_;
    // The last counts that were not null, for the application badge.
    int pmCount_ = 0;
    int subCount_ = 0;
    // The alerts this shell showed; one that another of them replaced does
    // not end the shell, the newer one does.
    std::vector<std::weak_ptr<kit::AlertView>> alerts_;
    // What the last failure alert said, for the "Try Again" screen.
    std::string lastFailure_;
    std::weak_ptr<SignInRetryViewController> retryScreen_;

    ReplyHandler replies_;
    ReplyHandler checkIns_;
    kit::ObserverToken foregroundObserver_;
    kit::ObserverToken modalLoginObserver_;
    kit::ObserverToken countsObserver_;
};

}
