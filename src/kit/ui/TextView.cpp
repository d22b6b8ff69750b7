/*
 * Implements the text editor view. It holds the text and a byte-range selection kept on UTF-8
 * boundaries. The user edits type() and deleteBackward() first make the view first responder, then
 * report through changed(). setText and setSelectedRange only request a redraw and never notify
 * the delegate.
 */
#include "kit/ui/TextView.h"

#include "kit/base/Text.h"

#include <algorithm>

namespace kit {

TextView::TextView(Rect frame)
    : View(frame)
{
}

void TextView::setText(std::string text)
{
    setNeedsDisplay();
    text_ = std::move(text);
    // The cursor goes after the last byte, with an empty selection.
    selection_ = { text_.size(), 0 };
}

std::size_t TextView::boundaryAtOrBefore(std::size_t offset) const
{
    return utf8BoundaryAtOrBefore(text_, offset);
}

void TextView::setSelectedRange(Range range)
{
    setNeedsDisplay();
    const std::size_t start = boundaryAtOrBefore(range.location);
    // The length is clamped to the bytes after start, and the end is moved back to a boundary but
    // never before start, so a range ending inside a character leaves that character out.
    const std::size_t end = std::max(start, boundaryAtOrBefore(start + std::min(range.length, text_.size() - start)));
    selection_ = { start, end - start };
}

bool TextView::type(const std::string& text)
{
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    text_.replace(selection_.location, selection_.length, text);
    selection_ = { selection_.location + text.size(), 0 };
    changed();
    return true;
}

bool TextView::deleteBackward()
{
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    if (selection_.length > 0) {
        text_.erase(selection_.location, selection_.length);
    } else {
        if (selection_.location == 0) return false;
        // Steps from the byte before the cursor back to its character's first byte, so a
        // three-byte character ending at offset 5 erases bytes 2 to 4.
        const std::size_t start = boundaryAtOrBefore(selection_.location - 1);
        text_.erase(start, selection_.location - start);
        selection_.location = start;
    }
    selection_.length = 0;
    changed();
    return true;
}

void TextView::changed()
{
    setNeedsDisplay();
    // The strong reference keeps the view alive for the whole delegate call.
    auto keep = weak_from_this().lock();
    if (auto d = delegate_.lock()) d->textViewDidChange(*this);
}

void TextView::didBecomeFirstResponder()
{
    if (auto d = delegate_.lock()) d->textViewDidBeginEditing(*this);
}

void TextView::didResignFirstResponder()
{
    if (auto d = delegate_.lock()) d->textViewDidEndEditing(*this);
}

std::string TextView::describeDetails() const
{
    std::string s = "\"" + text_ + "\"";
    // The selection is shown only when it differs from the cursor-at-end that setText leaves.
    if (selection_.location != text_.size() || selection_.length != 0) {
        s += " selection=" + std::to_string(selection_.location) + "+" + std::to_string(selection_.length);
    }
    if (isFirstResponder()) s += " editing";
    return s;
}

}
