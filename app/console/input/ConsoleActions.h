#pragma once

#include "console/input/FieldActions.h"
#include "console/input/ListActions.h"
#include "console/input/QuestionActions.h"
#include "console/input/ScreenActions.h"
#include "console/input/TextActions.h"
#include "console/input/TypedTextGuard.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kit {
class TableView;
class View;
class ViewController;
}

namespace console {

class Frame;
class Presenter;

// The user's input as actions on the kit, against the last frame drawn:
// rows, fields and links by the numbers it showed, buttons by their titles.
// Both consoles share them (the full screen's keys and line mode's
// commands). They stand in parts, one for each kind of place the key model
// knows (see KeyTable): the rows of a list (ListActions), a form's fields
// and the mark Tab moves (FieldActions), the text that has the keyboard
// (TextActions), the screen's bars, tabs and ways out (ScreenActions), and
// the alert or menu on top (QuestionActions). Each action answers an empty
// text when it acted, else what stopped it.
class ConsoleActions {
public:
    explicit ConsoleActions(Presenter& presenter);
    ConsoleActions(const ConsoleActions&) = delete;
    ConsoleActions& operator=(const ConsoleActions&) = delete;

    ListActions& lists() { return lists_; }
    const ListActions& lists() const { return lists_; }
    FieldActions& fields() { return fields_; }
    const FieldActions& fields() const { return fields_; }
    TextActions& text() { return text_; }
    const TextActions& text() const { return text_; }
    ScreenActions& screen() { return screen_; }
    const ScreenActions& screen() const { return screen_; }
    QuestionActions& questions() { return questions_; }
    const QuestionActions& questions() const { return questions_; }
    // The rule every way out of a screen with typed text goes through.
    TypedTextGuard& guard() { return guard_; }
    const TypedTextGuard& guard() const { return guard_; }

    Presenter& presenter() const { return presenter_; }
    const Frame& frame() const;
    // The list whose rows are numbered, if the frame has one.
    std::shared_ptr<kit::TableView> table() const;
    // The screen that takes input: the pop-over's, else the one on top.
    std::shared_ptr<kit::ViewController> inputScreen() const;
    // Why the screen takes no input now (an alert or menu covers it), or "".
    std::string blocked() const;

    // Whether a text input has the keyboard.
    static bool isEditing();
    // Whether typing reaches the input that has the keyboard: not while an
    // alert or menu covers it (an alert's own text field still takes it).
    bool canType() const;
    // Whether the user is on a screen with nothing to go back to: no alert,
    // menu, pop-over or modal screen on top, at the root of its stack.
    bool isOnFirstScreen() const;
    // Text the user typed that is not sent yet (a message, a caption, a
    // form's fields but a password), said as "the text of <screen>"; empty
    // when there is none.
    std::string unsentText() const;
    // Whatever has the keyboard was typed into.
    void noteTyped();

    // A text field, text view or search bar.
    static bool isTextInput(const kit::View& view);
    // A whole number, all of `text`.
    static std::optional<int> number(std::string_view text);
    // The index of `wanted` among `count` titles: exact first, then ignoring
    // case and the blanks round a title; -1 when none is.
    static int findTitle(int count, const std::string& wanted, const std::function<std::string(int)>& titleAt);

private:
    Presenter& presenter_;
    TypedTextGuard guard_;
    ListActions lists_;
    FieldActions fields_;
    TextActions text_;
    ScreenActions screen_;
    QuestionActions questions_;
};

}
