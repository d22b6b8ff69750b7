#pragma once

#include "core/ReloadsOnPull.h"
#include "core/ReplyHandler.h"
#include "kit/base/Value.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"

#include <memory>
#include <string>

namespace cq {

// Registration on the open forum: the plug-in says whether it wants a
// birthday and what its rules are; the form asks for the login details,
// checks them and registers. Registering does not sign the user in.
class RegisterTableViewController : public kit::TableViewController,
                                    public kit::TextFieldDelegate,
                                    public kit::AlertViewDelegate,
                                    public ReloadsOnPull {
public:
    // Request tags.
    static constexpr int kFormDataMode = 0;
    static constexpr int kRegisterMode = 1;
    // The tag of the "Complete" alert, whose dismissal closes the form.
    static constexpr int kCompleteAlertTag = 0;

    static std::shared_ptr<RegisterTableViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    RegisterTableViewController();

    // Made when the form data arrives; the birthday only when it is asked for.
    const std::shared_ptr<kit::TextField>& username() const { return username_; }
    const std::shared_ptr<kit::TextField>& password() const { return password_; }
    const std::shared_ptr<kit::TextField>& passwordConfirm() const { return passwordConfirm_; }
    const std::shared_ptr<kit::TextField>& email() const { return email_; }
    const std::shared_ptr<kit::TextField>& birthday() const { return birthday_; }
    const std::shared_ptr<kit::Switch>& agree() const { return agree_; }
    // The first reply's "data": "birthday" and "rules".
    const kit::Value& data() const { return data_; }
    // A form whose fields did not come is asked for again (a pull, r); one
    // that is shown stays, with what was typed into it.
    void reloadPressed() override;
    bool isLoadingList() const override;

    void updateTableWithData();
    void registerPressed();
    // Trims white space and line breaks; an empty result shows the
    // empty-field alert for `fieldName` (a missing field shows none).
    bool stringLengthCheck(const std::shared_ptr<kit::TextField>& field, const std::string& fieldName);
    void forumRulesPressed();
    void birthdayChanged();
    void birthdayDoneClicked();

    bool textFieldShouldReturn(kit::TextField& field) override;
    void alertViewDidDismissWithButtonIndex(kit::AlertView& alert, int buttonIndex) override;
    void alertViewCancel(kit::AlertView& alert) override;

    void loadView() override;
    std::shared_ptr<kit::TableViewDelegate> createDelegate() override;
    bool shouldAutorotateToInterfaceOrientation(kit::Orientation orientation) override;

    std::string typeName() const override { return "RegisterTableViewController"; }

private:
    std::shared_ptr<RegisterTableViewController> self();
    ReplyHandler::Handling handling();
    void requestSucceeded(CQFormDataRequest& request, const kit::Value& reply);
    std::shared_ptr<kit::TextField> makeField(std::string placeholder, kit::TextField::ReturnKey returnKey);
    void makeBirthdayField();
    void showError(const std::string& message);
    void endEditing();
    // The Register button, taken away while a registration runs.
    void enableRegister(bool enabled);
    void close();

    std::shared_ptr<kit::TextField> username_;
    std::shared_ptr<kit::TextField> password_;
    std::shared_ptr<kit::TextField> passwordConfirm_;
    std::shared_ptr<kit::TextField> email_;
    std::shared_ptr<kit::TextField> birthday_;
    std::shared_ptr<kit::DatePicker> birthdayPicker_;
    std::shared_ptr<kit::Switch> agree_;
    kit::Value data_;
    ReplyHandler replies_;
};

}
