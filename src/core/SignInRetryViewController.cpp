/*
 * Shows why signing in failed, with a "Try Again" button that calls the retry function the shell
 * supplied. The message and button exist from construction so setReason can change the text before
 * or after the view loads; loadView lays them out and hooks up the button.
 */
#include "core/SignInRetryViewController.h"

#include "kit/base/Device.h"
#include "kit/base/Localization.h"

namespace cq {

namespace {

    constexpr double kButtonWidth = 200;
    constexpr double kButtonHeight = 44;

}

SignInRetryViewController::SignInRetryViewController(std::string reason, std::function<void()> retry)
    : retry_(std::move(retry))
    , message_(std::make_shared<kit::ErrorView>(kit::localized("Not signed in"), std::move(reason)))
    , button_(kit::Button::withType(kit::Button::Type::RoundedRect))
{
    setTitle(kit::localized("Forums"));
    button_->setTitle(kit::localized("Try Again"));
}

void SignInRetryViewController::setReason(std::string reason)
{
    // GCC 12 at -O3 takes the string moved into setSubtitle's parameter as
    // maybe uninitialized where setSubtitle compares it: a false positive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    message_->setSubtitle(std::move(reason));
#pragma GCC diagnostic pop
}

void SignInRetryViewController::retry()
{
    // An empty retry function makes the button do nothing.
    if (retry_)
        retry_();
}

void SignInRetryViewController::loadView()
{
    const kit::ScreenSize screen = kit::Device::current().screenSize();
    auto root = std::make_shared<kit::View>(kit::Rect { 0, 0, screen.width, screen.height });
    // The message takes the top half of the screen; the button sits centred just below it, e.g. on
    // a 320-point-wide screen at x = (320 − 200) / 2 = 60.
    message_->setFrame({ 0, 0, screen.width, screen.height / 2 });
    button_->setFrame({ (screen.width - kButtonWidth) / 2, screen.height / 2, kButtonWidth, kButtonHeight });
    root->addSubview(message_);
    root->addSubview(button_);
    setView(root);
    // The button targets this controller through its shared pointer, taken from selfController().
    button_->addTarget(std::static_pointer_cast<SignInRetryViewController>(selfController()), &SignInRetryViewController::retry);
}

}
