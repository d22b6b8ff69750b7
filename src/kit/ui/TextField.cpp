/*
 * Implements the text field's editing. The first-responder hooks consult and notify the weakly
 * held delegate and send the editing control events. Each user action first makes the field first
 * responder. Text and caret are UTF-8 byte offsets. Typing, deleting and replacing all funnel
 * through replace, which snaps the range to character boundaries, asks the delegate, updates text
 * and caret, and sends EditingChanged.
 */
#include "kit/ui/TextField.h"

#include "kit/base/Text.h"
#include "kit/ui/TextMeasurer.h"

#include <algorithm>
#include <cmath>

namespace kit {

TextField::TextField(Rect frame)
    : Control(frame)
{
}

bool TextField::willBecomeFirstResponder()
{
    auto d = delegate_.lock();
    // With no delegate, or one already destroyed, editing may begin.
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

void TextField::setText(std::string t)
{
    // The caret moves to the end even when the text is unchanged; only the redraw is skipped.
    caret_ = t.size();
    if (t == text_) return;
    text_ = std::move(t);
    setNeedsDisplay();
}

void TextField::setCaret(std::size_t offset)
{
    offset = utf8BoundaryAtOrBefore(text_, offset);
    if (offset == caret_) return;
    caret_ = offset;
    setNeedsDisplay();
}

bool TextField::replace(std::size_t location, std::size_t length, const std::string& replacement)
{
    // A replace while not editing first tries to start editing; a refusal leaves the text
    // untouched.
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    location = utf8BoundaryAtOrBefore(text_, location);
    // The length is cut to what remains after location, and its end is snapped back to a boundary.
    // On "héllo" (é is bytes 1..2), location 0 with length 2 ends inside é and snaps to 1, so only
    // "h" is replaced.
    length = utf8BoundaryAtOrBefore(text_, location + std::min(length, text_.size() - location)) - location;
    // The delegate sees the snapped range, not the one passed in.
    if (auto d = delegate_.lock(); d && !d->textFieldShouldChangeCharacters(*this, location, length, replacement)) return false;
    text_.replace(location, length, replacement);
    caret_ = location + replacement.size();
    setNeedsDisplay();
    sendActionsForControlEvent(ControlEvent::EditingChanged);
    return true;
}

bool TextField::replaceCharacters(std::size_t location, std::size_t length, const std::string& replacement)
{
    return replace(location, length, replacement);
}

bool TextField::type(const std::string& text)
{
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    return replace(caret_, 0, text);
}

bool TextField::deleteBackward()
{
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    if (caret_ == 0) return false;
    // Stepping back one byte and snapping finds the start of the previous character. With the
    // caret at 3, after é at 1..2, byte 2 snaps to 1 and both bytes are removed.
    const std::size_t start = utf8BoundaryAtOrBefore(text_, caret_ - 1);
    return replace(start, caret_ - start, {});
}

bool TextField::clear()
{
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    // clear bypasses replace, so only textFieldShouldClear is asked, never
    // textFieldShouldChangeCharacters.
    if (auto d = delegate_.lock(); d && !d->textFieldShouldClear(*this)) return false;
    text_.clear();
    caret_ = 0;
    setNeedsDisplay();
    sendActionsForControlEvent(ControlEvent::EditingChanged);
    return true;
}

bool TextField::pressReturn()
{
    // Unlike the other actions, return does nothing unless the field is already editing.
    if (!isFirstResponder()) return false;
    auto keep = weak_from_this().lock();
    auto d = delegate_.lock();
    return !d || d->textFieldShouldReturn(*this);
}

Size TextField::sizeThatFits(Size limit) const
{
    auto measurer = TextMeasurer::shared();
    // A width limit of 0 or less keeps the current width. Subtracting 1e-9 stops a whole-number
    // line height carrying a tiny rounding error from rounding up a full point; a height of 20.4
    // still gives 21.
    return { limit.width > 0 ? limit.width : frame().width, std::ceil(measurer->lineHeight(font_) - 1e-9) };
}

std::string TextField::describeDetails() const
{
    // Secure text shows one '*' per byte, so a two-byte character shows as two stars.
    std::string s = "\"" + (secure_ ? std::string(text_.size(), '*') : text_) + "\"";
    if (!placeholder_.empty()) s += " placeholder=\"" + placeholder_ + "\"";
    if (isFirstResponder()) s += " editing";
    if (auto c = Control::describeDetails(); !c.empty()) s += " " + c;
    return s;
}

}
