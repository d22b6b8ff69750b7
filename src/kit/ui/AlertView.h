#pragma once

#include "kit/ui/Display.h"
#include "kit/ui/ButtonPrompt.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

class AlertView;
class TextField;

// Button presses report an index; every other dismissal (a newer alert
// replacing this one, the window clearing it, code that dismisses it
// without naming a button) reports only alertViewCancel. Several screens put
// "Yes" at the cancel index, so a dismissal must never pass for a press.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int buttonIndex) { (void)buttonIndex; }
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, int buttonIndex) { (void)buttonIndex; }
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int buttonIndex) { (void)buttonIndex; }
    virtual void alertViewCancel(AlertView&) { }
};

class AlertView : public ButtonPrompt {
public:
    enum class Style { Default, PlainTextInput, SecureTextInput, LoginAndPasswordInput };

    // The cancel button, when given, is button 0; the others follow in order.
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
        std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});
    static std::shared_ptr<AlertView> make(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
        std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});
    ~AlertView() override;

    const std::string& message() const { return message_; }
    void setMessage(std::string m)
    {
        if (m == message_) return;
        message_ = std::move(m);
        Display::setNeeded();
    }

    // The text styles make their fields on first use: one, or a login field
    // and a secure password field.
    Style alertViewStyle() const { return style_; }
    void setAlertViewStyle(Style s);
    // The first field; null for the default style.
    std::shared_ptr<TextField> textField();
    // The style's fields in order (none for the default style).
    std::vector<std::shared_ptr<TextField>> textFields();
    std::shared_ptr<TextField> textFieldAtIndex(std::size_t index);

    std::weak_ptr<AlertViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }

    // Registers with the shared window. A shown alert replaces the one that
    // was up (which is dismissed without a button).
    void show();

    std::string describe() const;

protected:
    void tellClicked(int index) override;
    void tellWillDismiss(int index) override;
    void tellDidDismiss(int index) override;
    void tellCancel() override;
    void willLeaveWindow() override;

private:
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    Style style_ = Style::Default;
    std::shared_ptr<TextField> textField_;
    std::shared_ptr<TextField> passwordField_;
};

}
