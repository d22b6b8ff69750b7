#pragma once

#include "core/ReplyHandler.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/MessageControllerDelegate.h"
#include "kit/ui/TableViewController.h"
#include "messaging/ProfileViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cq {

class CQFormDataRequest;

// The "Profile" segment of the profile screen: one section per field group
// and an "Actions" section: the user's threads and posts, a private message
// or conversation, a ban (for moderators) and, on the own profile, logout.
class ProfileProfileViewController : public kit::TableViewController,
                                     public kit::MessageControllerDelegate,
                                     public kit::AlertViewDelegate {
public:
    static constexpr int kSendTag = 0;
    static constexpr int kLogoutTag = 1;
    static constexpr int kLogoutAlertTag = 0;

    ProfileProfileViewController();
    ~ProfileProfileViewController() override;

    const std::optional<std::string>& userID() const { return userID_; }
    void setUserID(std::optional<std::string> userID) { userID_ = std::move(userID); }
    const std::string& username() const { return username_; }
    void setUsername(std::string username) { username_ = std::move(username); }
    bool canBan() const { return canBan_; }
    void setCanBan(bool on) { canBan_ = on; }
    const std::vector<ProfileViewController::FieldGroup>& groups() const { return groups_; }
    void setGroups(std::vector<ProfileViewController::FieldGroup> groups) { groups_ = std::move(groups); }
    std::shared_ptr<ProfileViewController> profileViewController() const { return profileViewController_.lock(); }
    void setProfileViewController(std::weak_ptr<ProfileViewController> screen) { profileViewController_ = std::move(screen); }
    // The message composer while it is open.
    std::shared_ptr<kit::MessageController> messageController() const { return mc_.lock(); }

    // Rebuilds the sections from the properties.
    void updateTableWithData();
    // The refresh button on the profile screen's bar.
    void updateButtons();
    // An action row's key: "showthreads", "showposts", "sendmessage",
    // "banuser" or "logout".
    void performAction(const std::string& key);
    void doShowAllThreads();
    void doShowAllPosts();
    void doSendPM();
    void doBan();
    void doLogout();

    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    void composeController(kit::MessageController& composer, const std::vector<std::shared_ptr<kit::MessageField>>& fields) override;
    // Only a press of "Yes" signs out.
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;

    std::string typeName() const override { return "ProfileProfileViewController"; }

private:
    ReplyHandler::Handling handling();
    std::shared_ptr<ProfileProfileViewController> self();
    void showUserContent(bool posts);
    void loggedOut(const kit::Value& data);
    void giveSendBack();

    std::optional<std::string> userID_;
    std::string username_;
    bool canBan_ = false;
    std::vector<ProfileViewController::FieldGroup> groups_;
    std::weak_ptr<kit::MessageController> mc_;
    std::weak_ptr<ProfileViewController> profileViewController_;
    ReplyHandler replies_;
};

}
