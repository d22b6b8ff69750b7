#include "kit/ui/TextField.h"

#include "kit/base/Text.h"
#include "kit/ui/TextMeasurer.h"

#include <cmath>

namespace kit {

TextField::TextField(Rect frame)
    : Control(frame)
{
}

bool TextField::willBecomeFirstResponder()
{
    auto d = delegate_.lock();
    return !d || d->textFieldShouldBeginEditing(*this);
}

bool TextField::willResignFirstResponder()
{
    auto d = delegate_.lock();
    return !d || d->textFieldShouldEndEditing(*this);
}

void TextField::didBecomeFirstResponder()
{
    if (auto d = delegate_.lock()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvent(ControlEvent::EditingDidBegin);
}

void TextField::didResignFirstResponder()
{
    if (auto d = delegate_.lock()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvent(ControlEvent::EditingDidEnd);
}

bool TextField::replace(std::size_t location, std::size_t length, const std::string& replacement)
{
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    if (auto d = delegate_.lock(); d && !d->textFieldShouldChangeCharacters(*this, location, length, replacement)) return false;
    text_.replace(location, length, replacement);
    sendActionsForControlEvent(ControlEvent::EditingChanged);
    return true;
}

bool TextField::type(const std::string& text)
{
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    return replace(text_.size(), 0, text);
}

bool TextField::deleteBackward()
{
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    if (text_.empty()) return false;
    auto glyphs = decodeUtf8(text_);
    const auto& last = glyphs.back();
    return replace(last.offset, last.length, {});
}

bool TextField::clear()
{
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    if (auto d = delegate_.lock(); d && !d->textFieldShouldClear(*this)) return false;
    text_.clear();
    sendActionsForControlEvent(ControlEvent::EditingChanged);
    return true;
}

bool TextField::pressReturn()
{
    if (!isFirstResponder()) return false;
    auto keep = weak_from_this().lock();
    auto d = delegate_.lock();
    return !d || d->textFieldShouldReturn(*this);
}

Size TextField::sizeThatFits(Size limit) const
{
    auto measurer = TextMeasurer::shared();
    return { limit.width > 0 ? limit.width : frame().width, std::ceil(measurer->lineHeight(font_) - 1e-9) };
}

std::string TextField::describeDetails() const
{
    std::string s = "\"" + (secure_ ? std::string(text_.size(), '*') : text_) + "\"";
    if (!placeholder_.empty()) s += " placeholder=\"" + placeholder_ + "\"";
    if (isFirstResponder()) s += " editing";
    if (auto c = Control::describeDetails(); !c.empty()) s += " " + c;
    return s;
}

}
