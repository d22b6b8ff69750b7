#pragma once

#include "kit/base/Value.h"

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

class AlertView : public Object {
public:
    enum class Style { Default, PlainTextInput, SecureTextInput };

    // The cancel button, when given, is button 0; the others follow in order.
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
        std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});
    static std::shared_ptr<AlertView> make(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
        std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});
    ~AlertView() override;

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const std::string& message() const { return message_; }
    void setMessage(std::string m) { message_ = std::move(m); }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

    const std::vector<std::string>& buttonTitles() const { return buttons_; }
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    int addButtonWithTitle(std::string title);
    // "" for an index out of range.
    std::string buttonTitleAtIndex(int index) const;
    // -1 when no button has the title.
    int indexOfButtonWithTitle(const std::string& title) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index) { cancelIndex_ = index; }
    int firstOtherButtonIndex() const;

    // The text styles make the text field on first use.
    Style alertViewStyle() const { return style_; }
    void setAlertViewStyle(Style s);
    // Null for the default style.
    std::shared_ptr<TextField> textField();

    std::weak_ptr<AlertViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }

    // Registers with the shared window. A shown alert replaces the one that
    // was up (which is dismissed without a button).
    void show();
    bool isVisible() const { return visible_; }

    // The user's press: clicked, will-dismiss, removal, did-dismiss, each with
    // the index. Answers false when the alert is not shown or the index is not a button.
    bool pressButton(int index);
    bool pressButtonWithTitle(const std::string& title);
    // Code that names the button: will- and did-dismiss with the index, as
    // the platform did, but no clicked call.
    void dismissWithClickedButtonIndex(int index, bool animated);
    // Any other dismissal: alertViewCancel only.
    void dismiss();

    // The index of the press that ended the alert, if one did.
    const std::optional<int>& dismissedButtonIndex() const { return dismissedIndex_; }

    std::string describe() const;

private:
    void remove();

    std::string title_;
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    int tag_ = 0;
    Style style_ = Style::Default;
    std::shared_ptr<TextField> textField_;
    bool visible_ = false;
    bool closing_ = false;
    std::optional<int> dismissedIndex_;
};

}
