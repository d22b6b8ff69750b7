#pragma once

#include "kit/ui/Display.h"
#include "kit/base/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

class Window;

// What alerts and action sheets share: a title, a row of buttons, and the way
// one is shown through the shared window and then ended. A press reports its
// index (clicked, will-dismiss, removal, did-dismiss); code that names a
// button reports will- and did-dismiss only; every other dismissal reports
// only a cancel. Several screens put "Yes" at the cancel index, so a
// dismissal must never pass for a press. Each subclass passes these calls on
// to its own delegate.
class ButtonPrompt : public Object {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string t)
    {
        if (t == title_) return;
        title_ = std::move(t);
        Display::setNeeded();
    }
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
    // The first button with no special role; -1 when there is none.
    int firstOtherButtonIndex() const;

    bool isVisible() const { return visible_; }

    // The user's press. Answers false when the prompt is not shown or the
    // index is not a button.
    bool pressButton(int index);
    bool pressButtonWithTitle(const std::string& title);
    // Code that names the button: will- and did-dismiss with the index, as
    // the platform did, but no clicked call.
    void dismissWithClickedButtonIndex(int index, bool animated);
    // Any other dismissal: the cancel call only.
    void dismiss();

    // The index of the press that ended the prompt, if one did.
    const std::optional<int>& dismissedButtonIndex() const { return dismissedIndex_; }

protected:
    explicit ButtonPrompt(std::string title);

    // Registers with the shared window; the caller has checked that the
    // prompt is not shown already.
    void present();
    // Between a press or dismissal starting and its last call.
    bool isClosing() const { return closing_; }
    // What describe() writes after a button's title: " (cancel)" for the
    // cancel button. A button with no notes is one of the "other" buttons.
    virtual std::string buttonNotes(int index) const;
    // "[First, Second (cancel)]".
    std::string describeButtons() const;

    virtual void tellClicked(int index) = 0;
    virtual void tellWillDismiss(int index) = 0;
    virtual void tellDidDismiss(int index) = 0;
    virtual void tellCancel() = 0;
    // Called once the prompt is no longer visible, before it leaves the
    // window: a subclass ends whatever else it shows.
    virtual void willLeaveWindow() { }

private:
    void remove();

    std::string title_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    int tag_ = 0;
    bool visible_ = false;
    bool closing_ = false;
    std::optional<int> dismissedIndex_;
    // The window shown in; a prompt going away with it (at exit) leaves it be.
    std::weak_ptr<Window> window_;
};

}
