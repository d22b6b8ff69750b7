#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class SearchBar;
class TextField;
class TextView;
class View;
}

namespace console {

// A text field, text view or search bar seen as one line editor, so that
// the keys people know from their shell work the same in all three. Every
// change goes through the input's own user actions, so its delegate hears
// of it as of typing. Offsets are bytes of the UTF-8 text and stay on
// character boundaries.
class TextInput {
public:
    // Null for a view that takes no text.
    static std::optional<TextInput> of(const std::shared_ptr<kit::View>& view);

    const std::shared_ptr<kit::View>& view() const { return view_; }
    const std::string& text() const;
    std::size_t caret() const;
    bool isSecure() const;
    // Text views hold lines; fields one.
    bool isMultiline() const;

    // Each answers whether the input took the change.
    bool insert(const std::string& text);
    // Replaces the whole text, as a paste over everything would.
    bool replaceAll(const std::string& text);
    bool eraseBackward();
    bool eraseForward();
    // Back to the start of the word before the caret (Ctrl-W).
    bool eraseWordBackward();
    // From the start of the line to the caret (Ctrl-U), and from the caret
    // to the line's end (Ctrl-K).
    bool eraseToLineStart();
    bool eraseToLineEnd();

    void moveLeft();
    void moveRight();
    // The line's ends (Ctrl-A, Ctrl-E).
    void moveToLineStart();
    void moveToLineEnd();
    // The line above or below in a text of lines, as near the same
    // character of the line as it has.
    void moveLineUp();
    void moveLineDown();

private:
    explicit TextInput(std::shared_ptr<kit::View> view);
    bool replace(std::size_t location, std::size_t length, const std::string& text);
    void setCaret(std::size_t offset);
    std::size_t previousBoundary(std::size_t offset) const;
    std::size_t nextBoundary(std::size_t offset) const;
    std::size_t lineStart() const;
    std::size_t lineEnd() const;
    // The offset `characters` characters into the line that starts at `start`.
    std::size_t intoLine(std::size_t start, std::size_t characters) const;
    std::size_t charactersBetween(std::size_t from, std::size_t to) const;

    std::shared_ptr<kit::View> view_;
    kit::TextField* field_ = nullptr;
    kit::TextView* textView_ = nullptr;
    kit::SearchBar* searchBar_ = nullptr;
};

}
