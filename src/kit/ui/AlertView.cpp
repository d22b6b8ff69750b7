/*
 * Builds an alert on ButtonPrompt, adds text fields according to its style, and passes button
 * events to a delegate held weakly. The cancel button is added before the others, so when given it
 * takes index 0. Showing dismisses each other alert in the shared window that is not already
 * closing, then presents this one and gives its first field the keyboard. Leaving the window ends
 * editing in both fields.
 */
#include "kit/ui/AlertView.h"

#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

namespace kit {

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : ButtonPrompt(std::move(title))
    , message_(std::move(message))
    , delegate_(std::move(delegate))
{
    if (cancelButtonTitle) setCancelButtonIndex(addButtonWithTitle(std::move(*cancelButtonTitle)));
    for (auto& t : otherButtonTitles) addButtonWithTitle(std::move(t));
}

std::shared_ptr<AlertView> AlertView::make(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
{
    return std::make_shared<AlertView>(std::move(title), std::move(message), std::move(delegate), std::move(cancelButtonTitle),
        std::move(otherButtonTitles));
}

AlertView::~AlertView() = default;

void AlertView::setAlertViewStyle(Style s)
{
    style_ = s;
    // Fields are kept across style changes: back at Default they stay allocated but textField and
    // textFields hide them, and a later text style reuses the same field objects.
    if (s == Style::Default) return;
    if (!textField_) textField_ = std::make_shared<TextField>(Rect { 12, 45, 260, 25 });
    textField_->setSecure(s == Style::SecureTextInput);
    if (s == Style::LoginAndPasswordInput && !passwordField_) {
        passwordField_ = std::make_shared<TextField>(Rect { 12, 75, 260, 25 });
        passwordField_->setSecure(true);
    }
}

std::shared_ptr<TextField> AlertView::textField()
{
    return style_ == Style::Default ? nullptr : textField_;
}

std::vector<std::shared_ptr<TextField>> AlertView::textFields()
{
    std::vector<std::shared_ptr<TextField>> fields;
    if (auto first = textField()) fields.push_back(first);
    // passwordField_ is listed only for LoginAndPasswordInput, so after a switch to PlainTextInput
    // the second field still exists but is not returned.
    if (style_ == Style::LoginAndPasswordInput) fields.push_back(passwordField_);
    return fields;
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(std::size_t index)
{
    auto fields = textFields();
    // An index past the style's fields gives null, as index 1 does under PlainTextInput.
    return index < fields.size() ? fields[index] : nullptr;
}

void AlertView::show()
{
    if (isVisible()) return;
    // The newer alert replaces one that is up, unless that one is already
    // on its way out through a press.
    for (const auto& other : Window::shared()->presentedOf<AlertView>())
        if (!other->isClosing()) other->dismiss();
    present();
    // Only the text styles have a field to focus; the default style gives the keyboard to nothing.
    if (auto field = textField()) field->becomeFirstResponder();
}

void AlertView::tellClicked(int index)
{
    if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(*this, index);
}

void AlertView::tellWillDismiss(int index)
{
    if (auto d = delegate_.lock()) d->alertViewWillDismissWithButtonIndex(*this, index);
}

void AlertView::tellDidDismiss(int index)
{
    if (auto d = delegate_.lock()) d->alertViewDidDismissWithButtonIndex(*this, index);
}

void AlertView::tellCancel()
{
    if (auto d = delegate_.lock()) d->alertViewCancel(*this);
}

void AlertView::willLeaveWindow()
{
    if (textField_) textField_->endEditing(true);
    if (passwordField_) passwordField_->endEditing(true);
}

std::string AlertView::describe() const
{
    std::string s = "Alert \"" + title() + "\"";
    if (!message_.empty()) s += " \"" + message_ + "\"";
    s += " " + describeButtons();
    if (tag()) s += " tag=" + std::to_string(tag());
    return s;
}

}
