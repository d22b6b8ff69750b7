#pragma once

#include "core/ReplyHandler.h"
#include "kit/base/Value.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"

#include <memory>
#include <string>

namespace cq {

// The forum sign-in form: a user-name and a password field in a grouped
// table. Pushed from the forum screen ("lk://loginView") it marks the user as
// signed out until a sign-in succeeds, and on success tells every open screen
// to refresh. Presented by the forum shell ("lk://loginView/modal") it only
// tells the shell that it went away, so the shell signs in again.
class LoginViewController : public kit::TableViewController,
                            public kit::TextFieldDelegate,
                            public kit::AlertViewDelegate {
public:
    // The tag of the alerts after which the user name takes the keyboard.
    static constexpr int kFailureAlertTag = 2;
    // The tag of the sign-in request.
    static constexpr int kLoginMode = 0;

    // The pushed form.
    static std::shared_ptr<LoginViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);
    // The form the forum shell presents.
    static std::shared_ptr<LoginViewController> initModalLogin(const kit::Value& query);

    explicit LoginViewController(bool modal);
    ~LoginViewController() override;

    bool isModal() const { return isModal_; }
    // Made when the view loads.
    const std::shared_ptr<kit::TextField>& username() const { return username_; }
    const std::shared_ptr<kit::TextField>& password() const { return password_; }
    const std::shared_ptr<kit::ProgressOverlay>& hud() const { return hud_; }

    void doLogin();
    void cancelPressed();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;
    void didRotateFromInterfaceOrientation(kit::Orientation from) override;

    bool textFieldShouldBeginEditing(kit::TextField& field) override;
    void textFieldDidBeginEditing(kit::TextField& field) override;
    bool textFieldShouldReturn(kit::TextField& field) override;

    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;

    std::string typeName() const override { return "LoginViewController"; }

private:
    ReplyHandler::Handling handling();
    std::shared_ptr<LoginViewController> self();
    std::shared_ptr<kit::TextField> makeField(std::string placeholder);
    void updateDataSource();
    void hideProgress();
    void fitOverlay();
    void showFailure(const std::string& message);
    void requestSucceeded(const kit::Value& reply);
    void removeBarButtons();
    void resignFields();
    // The modal form's way out: it leaves and lets the shell decide.
    void dismissModal();
    void leave();

    bool isModal_;
    std::shared_ptr<kit::TextField> username_;
    std::shared_ptr<kit::TextField> password_;
    std::shared_ptr<kit::ProgressOverlay> hud_;
    // The typed pair the running sign-in sent, stored when it succeeds.
    std::string sentUsername_;
    std::string sentPassword_;
    ReplyHandler replies_;
};

}
