#pragma once

#include "kit/base/Value.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"

#include <memory>
#include <string>

namespace cq {

// The modal prompt for the password of a protected forum or thread. It hands
// the typed text back by posting the notification its opener named under
// the query's "message" (the empty text when the user cancels) and closes.
// It never sends a request itself.
class LoginPopupViewController : public kit::TableViewController, public kit::TextFieldDelegate {
public:
    // The route's screen ("lk://loginPopup"), opened modally.
    static std::shared_ptr<LoginPopupViewController> initWithNavigatorURL(const std::string& url, const kit::Value& query);

    LoginPopupViewController();
    ~LoginPopupViewController() override;

    const std::shared_ptr<kit::TextField>& password() const { return password_; }
    // The name of the notification that carries the password to the opener.
    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }

    void cancelPressed();
    void donePressed();

    // The one way out: return key, Cancel and Done all end here.
    bool textFieldShouldReturn(kit::TextField& field) override;

    std::string typeName() const override { return "LoginPopupViewController"; }

private:
    void build();

    std::shared_ptr<kit::TextField> password_;
    std::string message_;
    // The opener hears from the prompt once, however the prompt is left.
    bool delivered_ = false;
};

}
