#include "kit/ui/AlertView.h"

#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

#include <algorithm>

namespace kit {

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title))
    , message_(std::move(message))
    , delegate_(std::move(delegate))
{
    if (cancelButtonTitle) {
        cancelIndex_ = 0;
        buttons_.push_back(std::move(*cancelButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
}

std::shared_ptr<AlertView> AlertView::make(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
{
    return std::make_shared<AlertView>(std::move(title), std::move(message), std::move(delegate), std::move(cancelButtonTitle),
        std::move(otherButtonTitles));
}

AlertView::~AlertView() = default;

int AlertView::addButtonWithTitle(std::string title)
{
    buttons_.push_back(std::move(title));
    return numberOfButtons() - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<std::size_t>(index)];
}

int AlertView::indexOfButtonWithTitle(const std::string& title) const
{
    auto it = std::find(buttons_.begin(), buttons_.end(), title);
    return it == buttons_.end() ? -1 : static_cast<int>(it - buttons_.begin());
}

int AlertView::firstOtherButtonIndex() const
{
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_) return i;
    return -1;
}

void AlertView::setAlertViewStyle(Style s)
{
    style_ = s;
    if (s == Style::Default) return;
    if (!textField_) textField_ = std::make_shared<TextField>(Rect { 12, 45, 260, 25 });
    textField_->setSecure(s == Style::SecureTextInput);
}

std::shared_ptr<TextField> AlertView::textField()
{
    return style_ == Style::Default ? nullptr : textField_;
}

void AlertView::show()
{
    if (visible_) return;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    auto window = Window::shared();
    // The newer alert replaces one that is up, unless that one is already
    // on its way out through a press.
    for (const auto& other : window->presentedOf<AlertView>())
        if (!other->closing_) other->dismiss();
    dismissedIndex_.reset();
    visible_ = true;
    window->addPresented(self);
    if (auto field = textField()) field->becomeFirstResponder();
}

bool AlertView::pressButton(int index)
{
    if (!visible_ || closing_ || index < 0 || index >= numberOfButtons()) return false;
    auto keep = shared_from_this();
    closing_ = true;
    if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(*this, index);
    if (auto d = delegate_.lock()) d->alertViewWillDismissWithButtonIndex(*this, index);
    remove();
    dismissedIndex_ = index;
    if (auto d = delegate_.lock()) d->alertViewDidDismissWithButtonIndex(*this, index);
    closing_ = false;
    return true;
}

bool AlertView::pressButtonWithTitle(const std::string& title)
{
    return pressButton(indexOfButtonWithTitle(title));
}

void AlertView::dismissWithClickedButtonIndex(int index, bool)
{
    if (!visible_ || closing_) return;
    auto keep = shared_from_this();
    closing_ = true;
    if (auto d = delegate_.lock()) d->alertViewWillDismissWithButtonIndex(*this, index);
    remove();
    if (auto d = delegate_.lock()) d->alertViewDidDismissWithButtonIndex(*this, index);
    closing_ = false;
}

void AlertView::dismiss()
{
    if (!visible_ || closing_) return;
    auto keep = shared_from_this();
    closing_ = true;
    remove();
    if (auto d = delegate_.lock()) d->alertViewCancel(*this);
    closing_ = false;
}

void AlertView::remove()
{
    visible_ = false;
    if (textField_) textField_->endEditing(true);
    Window::shared()->removePresented(this);
}

std::string AlertView::describe() const
{
    std::string s = "Alert \"" + title_ + "\"";
    if (!message_.empty()) s += " \"" + message_ + "\"";
    s += " [";
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i) s += ", ";
        s += buttons_[static_cast<std::size_t>(i)];
        if (i == cancelIndex_) s += " (cancel)";
    }
    s += "]";
    if (tag_) s += " tag=" + std::to_string(tag_);
    return s;
}

}
