/*
 * Wraps whichever of a text field, text view or search bar a view is, and builds every edit and
 * caret move on two steps, replace() and setCaret(). Those two steps ask the field first, then the
 * text view, then the search bar. Character boundaries come from UTF-8 byte patterns, so moves and
 * erasures step over whole characters. Line moves and erasures search for '\n' around the caret.
 * The raw pointers borrow the object that view_ holds, so they stay valid as long as the TextInput
 * does.
 */
#include "console/input/TextInput.h"

#include "kit/base/Text.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"

namespace console {

namespace {

bool continuation(char c)
{
    // A continuation byte has the bit pattern 10xxxxxx and never starts a character.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

}

std::optional<TextInput> TextInput::of(const std::shared_ptr<kit::View>& view)
{
    if (!view)
        return std::nullopt;
    TextInput input(view);
    // Only a view of one of the three kinds gets through, so text() and caret() may use searchBar_
    // whenever the other two are null.
    if (!input.field_ && !input.textView_ && !input.searchBar_)
        return std::nullopt;
    return input;
}

TextInput::TextInput(std::shared_ptr<kit::View> view)
    : view_(std::move(view))
    , field_(dynamic_cast<kit::TextField*>(view_.get()))
    , textView_(dynamic_cast<kit::TextView*>(view_.get()))
    , searchBar_(dynamic_cast<kit::SearchBar*>(view_.get()))
{
}

const std::string& TextInput::text() const
{
    if (field_)
        return field_->text();
    if (textView_)
        return textView_->text();
    return searchBar_->text();
}

std::size_t TextInput::caret() const
{
    if (field_)
        return field_->caret();
    if (textView_) {
        const auto range = textView_->selectedRange();
        // The caret of a text view is the end of its selection: location 4 and length 3 give 7.
        return range.location + range.length;
    }
    return searchBar_->caret();
}

bool TextInput::isSecure() const
{
    return field_ && field_->isSecure();
}

bool TextInput::isMultiline() const
{
    return textView_ != nullptr;
}

void TextInput::setCaret(std::size_t offset)
{
    if (field_)
        field_->setCaret(offset);
    else if (textView_)
        textView_->setSelectedRange({ offset, 0 });
    else
        searchBar_->setCaret(offset);
}

bool TextInput::replace(std::size_t location, std::size_t length, const std::string& text)
{
    if (field_)
        return field_->replaceCharacters(location, length, text);
    if (textView_) {
        // A text view edits only by typing into its selection, which needs the keyboard. The range
        // is therefore selected and typed over.
        if (!textView_->isFirstResponder() && !textView_->becomeFirstResponder())
            return false;
        textView_->setSelectedRange({ location, length });
        return textView_->type(text);
    }
    // The search bar's whole text is rebuilt. A location past the end fails, and a length past the
    // end is cut at the end: "abcdef" with location 2, length 10 and "X" becomes "abX", with the
    // caret at 3.
    const std::string& old = searchBar_->text();
    if (location > old.size())
        return false;
    if (!searchBar_->setTextByUser(old.substr(0, location) + text + old.substr(std::min(old.size(), location + length))))
        return false;
    searchBar_->setCaret(location + text.size());
    return true;
}

std::size_t TextInput::previousBoundary(std::size_t offset) const
{
    // Looks from offset - 1, so a caret at the start of a character steps back over the whole
    // character before it.
    return offset == 0 ? 0 : kit::utf8BoundaryAtOrBefore(text(), offset - 1);
}

std::size_t TextInput::nextBoundary(std::size_t offset) const
{
    const std::string& t = text();
    if (offset >= t.size())
        return t.size();
    ++offset;
    // Skips the continuation bytes: in "é!" the é takes bytes 0 and 1, so from 0 the next boundary
    // is 2.
    while (offset < t.size() && continuation(t[offset]))
        ++offset;
    return offset;
}

std::size_t TextInput::lineStart() const
{
    const std::string& t = text();
    const std::size_t at = caret();
    if (at == 0)
        return 0;
    // Searches from at - 1, so a caret right after a '\n' counts as the start of its own line.
    const auto nl = t.rfind('\n', at - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}

std::size_t TextInput::lineEnd() const
{
    const std::string& t = text();
    const auto nl = t.find('\n', caret());
    return nl == std::string::npos ? t.size() : nl;
}

bool TextInput::insert(const std::string& text)
{
    return replace(caret(), 0, text);
}

bool TextInput::replaceAll(const std::string& text)
{
    return replace(0, this->text().size(), text);
}

bool TextInput::eraseBackward()
{
    const std::size_t at = caret();
    if (at == 0)
        return false;
    const std::size_t from = previousBoundary(at);
    return replace(from, at - from, {});
}

bool TextInput::eraseForward()
{
    const std::size_t at = caret();
    const std::size_t to = nextBoundary(at);
    if (to == at)
        return false;
    return replace(at, to - at, {});
}

bool TextInput::eraseWordBackward()
{
    const std::string& t = text();
    const std::size_t at = caret();
    std::size_t from = at;
    // Skips blanks first and then the word before them, so with the caret after "foo bar  " the
    // text "bar  " goes. Only ASCII blanks split words, so the bytes of a multibyte character stay
    // together.
    while (from > 0 && blank(t[from - 1]))
        --from;
    while (from > 0 && !blank(t[from - 1]))
        --from;
    if (from == at)
        return false;
    return replace(from, at - from, {});
}

bool TextInput::eraseToLineStart()
{
    const std::size_t at = caret();
    const std::size_t from = lineStart();
    if (from == at)
        return false;
    return replace(from, at - from, {});
}

bool TextInput::eraseToLineEnd()
{
    const std::size_t at = caret();
    const std::size_t to = lineEnd();
    if (to == at)
        return false;
    return replace(at, to - at, {});
}

void TextInput::moveLeft()
{
    setCaret(previousBoundary(caret()));
}

void TextInput::moveRight()
{
    setCaret(nextBoundary(caret()));
}

void TextInput::moveToLineStart()
{
    setCaret(lineStart());
}

void TextInput::moveToLineEnd()
{
    setCaret(lineEnd());
}

void TextInput::moveLineUp()
{
    const std::size_t start = lineStart();
    if (start == 0)
        return;
    // The column is counted in characters, not bytes. The search starts at start - 2 to pass the
    // '\n' that ends the line above: in "ab\ncd" with the caret at 5, start is 3, nothing is found
    // from 1, and intoLine(0, 2) gives 2.
    const std::size_t column = charactersBetween(start, caret());
    const std::string& t = text();
    const auto nl = start >= 2 ? t.rfind('\n', start - 2) : std::string::npos;
    setCaret(intoLine(nl == std::string::npos ? 0 : nl + 1, column));
}

void TextInput::moveLineDown()
{
    const std::size_t end = lineEnd();
    if (end >= text().size())
        return;
    // The line below starts one byte after the '\n' at end. The earlier check returns when there
    // is no such line.
    setCaret(intoLine(end + 1, charactersBetween(lineStart(), caret())));
}

std::size_t TextInput::charactersBetween(std::size_t from, std::size_t to) const
{
    std::size_t n = 0;
    for (std::size_t at = from; at < to; at = nextBoundary(at))
        ++n;
    return n;
}

std::size_t TextInput::intoLine(std::size_t start, std::size_t characters) const
{
    const std::string& t = text();
    std::size_t at = start;
    // Stops at the line's '\n', so a column past the end of a shorter line lands at that line's
    // end: column 5 into "ab\n" gives 2.
    while (characters-- > 0 && at < t.size() && t[at] != '\n')
        at = nextBoundary(at);
    return at;
}

}
