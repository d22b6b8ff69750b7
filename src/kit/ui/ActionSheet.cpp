#include "kit/ui/ActionSheet.h"

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

#include <algorithm>

namespace kit {

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::optional<std::string> cancelButtonTitle,
    std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title))
    , delegate_(std::move(delegate))
{
    if (destructiveButtonTitle) {
        destructiveIndex_ = 0;
        buttons_.push_back(std::move(*destructiveButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
    if (cancelButtonTitle) {
        cancelIndex_ = numberOfButtons();
        buttons_.push_back(std::move(*cancelButtonTitle));
    }
}

std::shared_ptr<ActionSheet> ActionSheet::make(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
    std::vector<std::string> otherButtonTitles)
{
    return std::make_shared<ActionSheet>(std::move(title), std::move(delegate), std::move(cancelButtonTitle),
        std::move(destructiveButtonTitle), std::move(otherButtonTitles));
}

int ActionSheet::addButtonWithTitle(std::string title)
{
    buttons_.push_back(std::move(title));
    return numberOfButtons() - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<std::size_t>(index)];
}

int ActionSheet::indexOfButtonWithTitle(const std::string& title) const
{
    auto it = std::find(buttons_.begin(), buttons_.end(), title);
    return it == buttons_.end() ? -1 : static_cast<int>(it - buttons_.begin());
}

int ActionSheet::firstOtherButtonIndex() const
{
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_ && i != destructiveIndex_) return i;
    return -1;
}

void ActionSheet::show(Anchor anchor, bool animated)
{
    if (visible_) return;
    anchor_ = anchor;
    animated_ = animated;
    dismissedIndex_.reset();
    visible_ = true;
    Window::shared()->addPresented(shared_from_this());
}

void ActionSheet::showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated)
{
    anchorItem_ = item;
    show(Anchor::BarButtonItem, animated);
}

void ActionSheet::showInView(const std::shared_ptr<View>& view)
{
    anchorView_ = view;
    show(Anchor::View, true);
}

void ActionSheet::showFromRect(const Rect& rect, const std::shared_ptr<View>& inView, bool animated)
{
    anchorRect_ = rect;
    anchorView_ = inView;
    show(Anchor::Rect, animated);
}

bool ActionSheet::pressButton(int index)
{
    if (!visible_ || closing_ || index < 0 || index >= numberOfButtons()) return false;
    auto keep = shared_from_this();
    closing_ = true;
    if (auto d = delegate_.lock()) d->actionSheetClickedButtonAtIndex(*this, index);
    if (auto d = delegate_.lock()) d->actionSheetWillDismissWithButtonIndex(*this, index);
    remove();
    dismissedIndex_ = index;
    if (auto d = delegate_.lock()) d->actionSheetDidDismissWithButtonIndex(*this, index);
    closing_ = false;
    return true;
}

bool ActionSheet::pressButtonWithTitle(const std::string& title)
{
    return pressButton(indexOfButtonWithTitle(title));
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool)
{
    if (!visible_ || closing_) return;
    auto keep = shared_from_this();
    closing_ = true;
    if (auto d = delegate_.lock()) d->actionSheetWillDismissWithButtonIndex(*this, index);
    remove();
    if (auto d = delegate_.lock()) d->actionSheetDidDismissWithButtonIndex(*this, index);
    closing_ = false;
}

void ActionSheet::dismiss()
{
    if (!visible_ || closing_) return;
    auto keep = shared_from_this();
    closing_ = true;
    remove();
    if (auto d = delegate_.lock()) d->actionSheetCancel(*this);
    closing_ = false;
}

void ActionSheet::remove()
{
    visible_ = false;
    Window::shared()->removePresented(this);
}

std::string ActionSheet::describe() const
{
    std::string s = "ActionSheet \"" + title_ + "\" [";
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i) s += ", ";
        s += buttons_[static_cast<std::size_t>(i)];
        if (i == cancelIndex_) s += " (cancel)";
        if (i == destructiveIndex_) s += " (destructive)";
    }
    s += "]";
    if (tag_) s += " tag=" + std::to_string(tag_);
    return s;
}

}
