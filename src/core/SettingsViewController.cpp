/*
 * Builds the settings tab and reacts to what the user changes in it. initWithNavigatorURL makes
 * the screen its own settings delegate and subscribes it to app-setting changes, which
 * appSettingsChanged sends on to the social-network toggle or to a refresh of the "Current" tabs.
 * The two button rows reach this class through the kit's action registry by name. The clear-logins
 * button shows a confirming alert, and the alert's answer, matched by its tag, runs clearLogins.
 */
#include "core/SettingsViewController.h"

#include "core/DataManager.h"
#include "core/Edition.h"
#include "kit/base/Localization.h"
#include "kit/base/UserDefaults.h"
#include "kit/net/CookieJar.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/SettingsActionRegistry.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TabBarItem.h"

#include <set>

namespace cq {

namespace {

constexpr const char* kFacebookKey = "CQ_ENABLE_FACEBOOK";
constexpr const char* kDaysBackKey = "CQ_CURRENT_DAYS_BACK";
// The tag lets alertViewClickedButtonAtIndex tell the clear-logins question apart from other
// alerts this screen answers.
constexpr int kClearLoginsAlertTag = 0;

}

std::shared_ptr<SettingsViewController> SettingsViewController::initWithNavigatorURL(const std::string&, const kit::Value&)
{
    auto screen = std::make_shared<SettingsViewController>();
    screen->setDelegate(screen);
    // The observer holds only a weak pointer, so the notification center does not keep the screen
    // alive, and a change posted after the screen is destroyed is ignored.
    const std::weak_ptr<SettingsViewController> weak = screen;
    screen->settingChangedObserver_ = kit::NotificationCenter::defaultCenter().addObserver(kAppSettingChanged,
        [weak](const kit::Notification& notification) {
            if (auto self = weak.lock()) {
                self->appSettingsChanged(notification);
            }
        });
    return screen;
}

SettingsViewController::SettingsViewController()
    : kit::SettingsViewController("Settings", &SettingsViewController::isHiddenSpecifier)
{
    registerActions();
    setTitle(kit::localized("Settings"));
    navigationItem().setTitle(kit::localized("Settings"));
    tabBarItem()->setImage("tabSettings.png");
    setShowCreditsFooter(false);
    setShowDoneButton(false);
}

void SettingsViewController::registerActions()
{
    auto& registry = kit::SettingsActionRegistry::shared();
    // The registry is shared by every instance, so the actions are registered only the first time;
    // checking one name is enough because both are always added together.
    if (!registry.has("SettingsViewController", "pushSettingsAction")) {
        registry.registerAction("SettingsViewController", "pushSettingsAction", &SettingsViewController::pushSettingsAction);
        registry.registerAction("SettingsViewController", "clearLoginsAction", &SettingsViewController::clearLoginsAction);
    }
}

bool SettingsViewController::isHiddenSpecifier(const kit::Value& specifier)
{
    // Branded rows are hidden whenever the edition is branded, whatever the hub's options say.
    if (specifier.has("PNFHiddenBranded") && cqIsBranded) {
        return true;
    }
    return specifier.has("PNFPushNotification") && DataManager::sharedDataManager().hasOption("CQ_HIDE_PUSH_NOTIFICATIONS");
}

void SettingsViewController::viewWillAppear(bool animated)
{
    // The navigation bar is shown again before the kit's own appearance work runs.
    if (auto nav = navigationController()) {
        nav->setNavigationBarHidden(false, animated);
    }
    kit::SettingsViewController::viewWillAppear(animated);
}

void SettingsViewController::settingsViewControllerDidEnd(kit::SettingsViewController&)
{
    // Leaving the settings reloads the hub's copy of the preferences, so the values just edited
    // take effect.
    DataManager::sharedDataManager().readPreferences();
}

void SettingsViewController::pushSettingsAction(kit::SettingsViewController&, const std::string&)
{
    if (auto navigator = kit::Navigator::global()) {
        // Does nothing when no global navigator exists.
        navigator->open("lk://notificationSettings");
    }
}

void SettingsViewController::clearLoginsAction(kit::SettingsViewController& sender, const std::string&)
{
    // The screen answers the alert, so the file keeps this button on the
    // screen's own page rather than on a child pane.
    std::shared_ptr<kit::AlertViewDelegate> delegate = std::dynamic_pointer_cast<SettingsViewController>(sender.shared_from_this());
    // "Yes" stays first but is no cancel button: what closes an alert by its
    // cancel button (a dismissal, Escape) must not clear every login.
    auto alert = kit::AlertView::make("",
        kit::localized("Are you sure you wish to clear all your saved forum credentials? (This may take a few seconds)"),
        delegate, std::nullopt, { kit::localized("Yes"), kit::localized("No") });
    alert->setTag(kClearLoginsAlertTag);
    alert->show();
}

void SettingsViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex)
{
    // Only "Yes" (index 0) on the clear-logins alert clears anything; "No" and other alerts return
    // untouched.
    if (alert.tag() != kClearLoginsAlertTag || buttonIndex != 0) {
        return;
    }
    clearLogins();
    // The confirmation alert has no delegate, so closing it runs nothing.
    kit::AlertView::make("", kit::localized("All login credentials have been cleared."), {}, kit::localized("OK"))->show();
}

void SettingsViewController::clearLogins()
{
    auto& hub = DataManager::sharedDataManager();
    // A set, so a forum that is on the launcher more than once, or is also the open forum, is
    // cleared once; IDs of 0 or below are skipped.
    std::set<int> forums;
    const kit::Value records = kit::UserDefaults::standard().objectForKey("CQ_FAVORITES");
    for (const kit::Value& record : records.items()) {
        if (const int forumID = record["forumID"].intValue(); forumID > 0) {
            forums.insert(forumID);
        }
    }
    // The open forum keeps its login beside the launcher's: the branded
    // edition has no launcher records, and a forum opened from the directory
    // may have none either. "Cleared" must hold for them too.
    if (const auto open = hub.currentForumID(); open && *open > 0) {
        forums.insert(*open);
    }
    for (const int forumID : forums) {
        hub.clearCredentialsForForum(forumID);
    }
    // Cookies are deleted for every site, not just the forums in the set.
    kit::HttpClient::shared().cookieJar().deleteAllCookies();
}

void SettingsViewController::appSettingsChanged(const kit::Notification& notification)
{
    // The notification's object names the changed key, and its userInfo holds the new value under
    // that same key.
    const std::string key = notification.object.stringValue();
    if (key == kFacebookKey) {
        facebookChanged(notification.userInfo[key].boolValue());
    } else if (key == kDaysBackKey) {
        DataManager::sharedDataManager().readPreferences();
        // A new days-back value is read into the hub before the tabs are told to refresh, so they
        // load with it.
        kit::NotificationCenter::defaultCenter().post("refreshCurrentMenuTabs");
    }
}

void SettingsViewController::facebookChanged(bool on)
{
    auto& hub = DataManager::sharedDataManager();
    const auto& session = hub.facebook();
    // Facebook counts as available only with both a non-empty application ID and a session object.
    const bool available = !hub.facebookApplicationID().empty() && session;
    if (!on) {
        // Switching off signs out only when a session exists; otherwise there is nothing to undo.
        if (available) {
            session->logout();
        }
        return;
    }
    if (!available) {
        // Switching on without availability puts the preference and switch back to off before the
        // error shows, so the switch does not stay on with no session behind it.
        turnFacebookOff();
        kit::AlertView::make(kit::localized("Error"), kit::localized("The forum owner has disabled Facebook integration."), {},
            kit::localized("OK"))->show();
        return;
    }
    session->openDialog("oauth",
        kit::Dictionary { { "client_id", hub.facebookApplicationID() }, { "scope", "publish_stream,offline_access" } },
        weak_from_this());
}

void SettingsViewController::turnFacebookOff()
{
    auto& defaults = kit::UserDefaults::standard();
    defaults.synchronize();
    // The stored preference and the hub's flag are both set to false, so the defaults and the hub
    // agree.
    defaults.setObject(kFacebookKey, false);
    DataManager::sharedDataManager().setPFacebook(false);
    defaults.synchronize();
    // The switch sits on a child pane; the pages that were opened show it.
    for (const auto& page : childPanes()) {
        if (!page->isViewLoaded()) {
            continue;
        }
        if (auto toggle = page->switchForKey(kFacebookKey)) {
            toggle->setOn(false);
        }
    }
    // The switch may also sit on this screen's own page.
    if (auto toggle = switchForKey(kFacebookKey)) {
        toggle->setOn(false);
    }
}

void SettingsViewController::fbDidNotLogin(bool)
{
    // Cancelled or failed alike, the sign-in did not happen, so the toggle goes back off.
    turnFacebookOff();
}

}
