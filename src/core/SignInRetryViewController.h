#pragma once

#include "kit/ui/Button.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace cq {

// The first tab of a forum shell that could not sign in and has no screen to
// go back to (the branded edition's first screen): it says why, and its
// "Try Again" button signs in again. The shell's other tabs in that state
// (settings, help) need no sign-in.
class SignInRetryViewController : public kit::ViewController {
public:
    SignInRetryViewController(std::string reason, std::function<void()> retry);

    void setReason(std::string reason);
    const std::shared_ptr<kit::ErrorView>& messageView() const { return message_; }
    const std::shared_ptr<kit::Button>& retryButton() const { return button_; }
    // The button: asks the shell to sign in again.
    void retry();

    void loadView() override;
    std::string typeName() const override { return "SignInRetryViewController"; }

private:
    std::function<void()> retry_;
    std::shared_ptr<kit::ErrorView> message_;
    std::shared_ptr<kit::Button> button_;
};

}
