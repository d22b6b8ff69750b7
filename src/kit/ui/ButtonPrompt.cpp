/*
 * Keeps a prompt's title and button list and runs its show-and-end cycle through the shared
 * window. present registers it; pressButton, dismissWithClickedButtonIndex and dismiss each set
 * closing_, take the prompt off the window through remove, and report to the subclass through the
 * tell calls in their own order. closing_ blocks a second ending started from inside those calls,
 * and a kept shared pointer holds the prompt until the last call returns.
 */
#include "kit/ui/ButtonPrompt.h"

#include "kit/ui/Window.h"

#include <algorithm>

namespace kit {

ButtonPrompt::ButtonPrompt(std::string title)
    : title_(std::move(title))
{
}

// Returns the index of the button just added.
int ButtonPrompt::addButtonWithTitle(std::string title)
{
    buttons_.push_back(std::move(title));
    return numberOfButtons() - 1;
}

std::string ButtonPrompt::buttonTitleAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<std::size_t>(index)];
}

int ButtonPrompt::indexOfButtonWithTitle(const std::string& title) const
{
    auto it = std::find(buttons_.begin(), buttons_.end(), title);
    return it == buttons_.end() ? -1 : static_cast<int>(it - buttons_.begin());
}

// Goes by buttonNotes, so any role a subclass notes also excludes a button; with [Cancel, OK] and
// cancel index 0 this gives 1.
int ButtonPrompt::firstOtherButtonIndex() const
{
    for (int i = 0; i < numberOfButtons(); ++i)
        if (buttonNotes(i).empty()) return i;
    return -1;
}

void ButtonPrompt::present()
{
    // A new showing forgets the press that ended the last one.
    dismissedIndex_.reset();
    visible_ = true;
    auto window = Window::shared();
    window_ = window;
    window->addPresented(shared_from_this());
}

bool ButtonPrompt::pressButton(int index)
{
    // Also refused while another ending is running, so a delegate that presses again from its
    // callback does nothing.
    if (!visible_ || closing_ || index < 0 || index >= numberOfButtons()) return false;
    // Leaving the window may drop the last owner; this keeps the prompt alive until the
    // did-dismiss call.
    auto keep = shared_from_this();
    closing_ = true;
    tellClicked(index);
    tellWillDismiss(index);
    remove();
    // Set before did-dismiss, so that callback can read which press ended the prompt.
    dismissedIndex_ = index;
    tellDidDismiss(index);
    closing_ = false;
    return true;
}

bool ButtonPrompt::pressButtonWithTitle(const std::string& title)
{
    return pressButton(indexOfButtonWithTitle(title));
}

// Leaves dismissedIndex_ empty, since no press happened.
void ButtonPrompt::dismissWithClickedButtonIndex(int index, bool)
{
    if (!visible_ || closing_) return;
    auto keep = shared_from_this();
    closing_ = true;
    tellWillDismiss(index);
    remove();
    tellDidDismiss(index);
    closing_ = false;
}

void ButtonPrompt::dismiss()
{
    if (!visible_ || closing_) return;
    auto keep = shared_from_this();
    closing_ = true;
    remove();
    tellCancel();
    closing_ = false;
}

// Clears visible_ before willLeaveWindow, so a subclass sees the prompt as already hidden.
void ButtonPrompt::remove()
{
    visible_ = false;
    willLeaveWindow();
    if (auto window = window_.lock()) window->removePresented(this);
}

std::string ButtonPrompt::buttonNotes(int index) const
{
    return index == cancelIndex_ ? " (cancel)" : "";
}

std::string ButtonPrompt::describeButtons() const
{
    std::string s = "[";
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i) s += ", ";
        s += buttons_[static_cast<std::size_t>(i)] + buttonNotes(i);
    }
    return s + "]";
}

}
