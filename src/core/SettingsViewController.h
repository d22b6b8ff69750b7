#pragma once

#include "kit/base/NotificationCenter.h"
#include "kit/base/Value.h"
#include "kit/services/SocialSession.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/SettingsViewController.h"

#include <memory>
#include <string>

namespace cq {

// The settings tab and page: the kit's settings over the packaged file
// "Settings", with the program's reactions to some changes. The social
// network switch signs in or out, a change of the days of the "Current"
// tabs refreshes them, and two buttons open the push account and clear the
// saved forum logins.
class SettingsViewController : public kit::SettingsViewController,
                               public kit::SettingsViewControllerDelegate,
                               public kit::AlertViewDelegate,
                               public kit::SocialSessionDelegate {
public:
    static std::shared_ptr<SettingsViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    SettingsViewController();

    // Rows marked "PNFHiddenBranded" do not show in the branded edition, nor
    // rows marked "PNFPushNotification" when the edition hides push.
    static bool isHiddenSpecifier(const kit::Value& specifier);

    // The button rows' actions.
    static void pushSettingsAction(kit::SettingsViewController& sender, const std::string& key);
    static void clearLoginsAction(kit::SettingsViewController& sender, const std::string& key);
    // Deletes the saved logins of every forum on the launcher and of the
    // open forum, and every cookie.
    static void clearLogins();

    void appSettingsChanged(const kit::Notification& notification);
    // Turns the social network preference and its switch off.
    void turnFacebookOff();

    void settingsViewControllerDidEnd(kit::SettingsViewController& sender) override;
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;
    void fbDidNotLogin(bool cancelled) override;

    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation) override { return true; }
    std::string typeName() const override { return "cq::SettingsViewController"; }

private:
    static void registerActions();
    void facebookChanged(bool on);

    kit::ObserverToken settingChangedObserver_;
};

}
