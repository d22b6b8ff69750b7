/*
 * Builds a one-field password prompt with Cancel and Done, and delivers its outcome through
 * textFieldShouldReturn, which the return key, Cancel (after clearing the field) and Done (only
 * with text) all call. The delivered_ flag keeps a second call from posting again, though each
 * call still dismisses the prompt. The field is emptied as soon as its text is read, and again
 * when the prompt is destroyed.
 */
#include "reading/LoginPopupViewController.h"

#include "kit/base/Localization.h"
#include "kit/base/NotificationCenter.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/StyleSheet.h"
#include "kit/ui/TableSectionedDataSource.h"

namespace cq {

std::shared_ptr<LoginPopupViewController> LoginPopupViewController::initWithNavigatorURL(const std::string&, const kit::Value& query)
{
    auto prompt = std::make_shared<LoginPopupViewController>();
    // Only a text names a notification; anything else leaves the prompt
    // without one, so it can never post under a name the opener didn't give.
    const auto& message = query["message"];
    if (message.isString()) {
        prompt->setMessage(message.stringValue());
    }
    // build runs only after make_shared has given the prompt an owner, not in the constructor,
    // since it hands the prompt itself to the field and both buttons.
    prompt->build();
    return prompt;
}

LoginPopupViewController::LoginPopupViewController()
    : kit::TableViewController(kit::TableViewStyle::Grouped)
{
    setAutoresizesForKeyboard(true);
    setVariableHeightRows(false);
}

// Whatever was typed goes with the field, which only this screen holds.
LoginPopupViewController::~LoginPopupViewController()
{
    if (password_) {
        password_->setText({});
    }
}

void LoginPopupViewController::build()
{
    // The prompt is the field's delegate and the target of both buttons.
    auto self = std::static_pointer_cast<LoginPopupViewController>(selfController());

    password_ = std::make_shared<kit::TextField>();
    password_->setPlaceholder(kit::localized("Password"));
    password_->setSecure(true);
    password_->setFont(kit::StyleSheet::global()->font());
    password_->setReturnKeyType(kit::TextField::ReturnKey::Go);
    password_->setDelegate(self);

    setDataSource(kit::TableSectionedDataSource::make({ { password_ } }, { kit::localized("Password Required For Forum") }));

    auto cancel = kit::BarButtonItem::withTitle(kit::localized("Cancel"), kit::BarButtonItem::Style::Bordered);
    cancel->setTarget(self, &LoginPopupViewController::cancelPressed);
    navigationItem().setLeftBarButtonItem(cancel);
    auto done = kit::BarButtonItem::withTitle(kit::localized("Done"), kit::BarButtonItem::Style::Done);
    done->setTarget(self, &LoginPopupViewController::donePressed);
    navigationItem().setRightBarButtonItem(done);

    // The keyboard comes up with the prompt, on its only field.
    password_->becomeFirstResponder();
}

bool LoginPopupViewController::textFieldShouldReturn(kit::TextField&)
{
    // Holds the prompt for the rest of the method, across the dismissal below.
    const auto keep = selfController();
    if (!delivered_) {
        delivered_ = true;
        std::string text = password_ ? password_->text() : std::string();
        if (password_) {
            password_->resignFirstResponder();
            password_->setText({});
        }
        // With no message name (the query's "message" absent or not a text) nothing is posted, but
        // the prompt still closes.
        if (!message_.empty()) {
            kit::NotificationCenter::defaultCenter().post(message_, kit::Value(std::move(text)));
        }
    }
    dismissModalViewController(true);
    return true;
}

void LoginPopupViewController::cancelPressed()
{
    if (password_) {
        // Clearing first makes the posted value the empty text, which is how the opener tells a
        // cancel.
        password_->setText({});
        textFieldShouldReturn(*password_);
    }
}

void LoginPopupViewController::donePressed()
{
    if (password_ && !password_->text().empty()) {
        textFieldShouldReturn(*password_);
        return;
    }
    // An empty field keeps the prompt open and only shows this error.
    kit::AlertView::make(kit::localized("Error"), kit::localized("You must enter a password."), {}, kit::localized("OK"))->show();
}

}
