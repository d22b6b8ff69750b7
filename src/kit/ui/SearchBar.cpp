/*
 * Handles the search bar's editing: it asks its delegate before gaining or losing first responder,
 * reports each change, and applies the user's typing at the caret. Typing and user-set text first
 * make the bar first responder and fail when that is refused. With no delegate every question is
 * answered yes.
 */
#include "kit/ui/SearchBar.h"

#include "kit/base/Text.h"

#include <algorithm>

namespace kit {

SearchBar::SearchBar(Rect frame)
    : View(frame)
{
}

bool SearchBar::willBecomeFirstResponder()
{
    auto d = delegate_.lock();
    return !d || d->searchBarShouldBeginEditing(*this);
}

bool SearchBar::willResignFirstResponder()
{
    auto d = delegate_.lock();
    return !d || d->searchBarShouldEndEditing(*this);
}

void SearchBar::didBecomeFirstResponder()
{
    if (auto d = delegate_.lock()) d->searchBarTextDidBeginEditing(*this);
}

void SearchBar::didResignFirstResponder()
{
    if (auto d = delegate_.lock()) d->searchBarTextDidEndEditing(*this);
}

bool SearchBar::type(const std::string& text)
{
    // Clamped so an out-of-range caret inserts at the end.
    const std::size_t at = std::min(caret_, text_.size());
    if (!setTextByUser(text_.substr(0, at) + text + text_.substr(at))) return false;
    // setTextByUser moved the caret to the end, so it is placed again after the inserted text:
    // "ab" with caret 1, typing "x", gives "axb" and caret 2.
    caret_ = std::min(at + text.size(), text_.size());
    return true;
}

bool SearchBar::setTextByUser(std::string text)
{
    // Typing while not editing starts editing; a refusal leaves the text unchanged.
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    text_ = std::move(text);
    caret_ = text_.size();
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->searchBarTextDidChange(*this, text_);
    return true;
}

void SearchBar::setCaret(std::size_t offset)
{
    offset = utf8BoundaryAtOrBefore(text_, offset);
    if (offset == caret_) return;
    caret_ = offset;
    setNeedsDisplay();
}

bool SearchBar::pressSearch()
{
    // Search counts only while editing; otherwise false and no delegate call.
    if (!isFirstResponder()) return false;
    if (auto d = delegate_.lock()) d->searchBarSearchButtonClicked(*this);
    return true;
}

bool SearchBar::pressCancel()
{
    if (!showsCancel_) return false;
    if (auto d = delegate_.lock()) d->searchBarCancelButtonClicked(*this);
    return true;
}

std::string SearchBar::describeDetails() const
{
    std::string s = "\"" + text_ + "\"";
    if (!placeholder_.empty()) s += " placeholder=\"" + placeholder_ + "\"";
    if (showsCancel_) s += " cancel";
    if (isFirstResponder()) s += " editing";
    return s;
}

}
