#pragma once

#include "core/ReplyHandler.h"
#include "core/ResignsTextFields.h"
#include "kit/base/Value.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"

#include <memory>
#include <string>

namespace cq {

class ButtonTableItem;

// Signing in to, creating, checking and signing out of the push account at
// the central service. Signed out it shows a form (user name, password, a
// "Create Account" switch that adds an e-mail row); signed in, the account's
// name and "Logout". Opening it while push is in use checks the stored
// account first ("getpush").
class NotificationSettingsViewController : public kit::TableViewController,
                                           public kit::TextFieldDelegate,
                                           public ResignsTextFields {
public:
    // Request tags.
    static constexpr int kStatusMode = 0;
    static constexpr int kLogoutMode = 1;
    static constexpr int kLoginMode = 2;

    static std::shared_ptr<NotificationSettingsViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    NotificationSettingsViewController();
    ~NotificationSettingsViewController() override;

    // Made when the view loads.
    const std::shared_ptr<kit::TextField>& username() const { return username_; }
    const std::shared_ptr<kit::TextField>& password() const { return password_; }
    const std::shared_ptr<kit::TextField>& email() const { return email_; }
    const std::shared_ptr<kit::Switch>& createSwitch() const { return create_; }

    void doLogin();
    void doLogout();
    void createSwitched();
    void updateTable();
    void resignTextFields() override;

    void showLoading(bool show) override;
    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    bool textFieldShouldBeginEditing(kit::TextField& field) override;
    bool textFieldShouldReturn(kit::TextField& field) override;

    std::string typeName() const override { return "NotificationSettingsViewController"; }

private:
    ReplyHandler::Handling handling();
    std::shared_ptr<NotificationSettingsViewController> self();
    std::shared_ptr<kit::TextField> makeField(std::string placeholder);
    bool creating() const;
    void statusAnswered(const kit::Value& reply);
    void loggedOut(bool serviceAgreed);
    void loggedIn(const kit::Value& reply);
    // The branded edition's word to the open forum after a push sign-in or
    // sign-out: a command whose reply nobody reads; an empty target stands
    // for the forum.
    void tellForum(ReplyHandler::Command command, std::initializer_list<std::pair<std::string, kit::Value>> fields);

    std::shared_ptr<kit::TextField> username_;
    std::shared_ptr<kit::TextField> password_;
    std::shared_ptr<kit::TextField> email_;
    std::shared_ptr<kit::Switch> create_;
    std::shared_ptr<ButtonTableItem> loginButton_;
    ReplyHandler replies_;
};

}
