#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Object;
class View;
}

namespace console {

class ConsoleActions;

// A form's fields and the mark Tab moves: which field takes the keyboard,
// which control is marked, and what Space or Enter does to it. The mark
// and the list's cursor are one thing: a marked field's row is the
// cursor's.
class FieldActions {
public:
    explicit FieldActions(ConsoleActions& actions);

    // Gives input `field` (from 1) the keyboard; with a value, replaces its
    // text (text fields), or picks the segment, strip tab or picker row
    // with that title or number; a switch flips (or takes "on" / "off").
    std::string field(int field, const std::optional<std::string>& value = std::nullopt);
    // Tab: field `field` (from 1) becomes the one to act on, marked. A text
    // input also takes the keyboard; another control only changes with
    // activateFocus(), so moving never changes a control.
    std::string focusField(int field);
    // The next (or previous) field after the one with the keyboard or mark;
    // after the fields come the buttons and bar buttons shown.
    std::string focusNextField(int direction);
    // The next (or previous) text input of the screen after the one with the
    // keyboard, round to the first: never a button, a switch or an alert.
    std::string focusNextTextField(int direction);
    // Space or Enter on the marked field: a switch flips, a segmented
    // control, tab strip or picker moves to its next choice, a text input
    // takes the keyboard again, a button is pressed. Answers false when
    // nothing is marked.
    bool activateFocus(std::string& result);
    // Left or Right on a marked segmented control, tab strip or picker: its
    // previous or next choice, round. Answers false when none is marked.
    bool stepChoice(int direction, std::string& result);

    // The marked field or control, when it is on the screen in front (a
    // mark left on a screen that went is none).
    std::shared_ptr<kit::Object> marked() const;
    // Whether the marked field is a choice (a segmented control, tab strip
    // or picker), which Left and Right step through.
    bool isChoiceMarked() const;
    // The mark, and the list's cursor, go to the text input that has the
    // keyboard, wherever the screen put it.
    void followKeyboard();
    // The field's name as the user reads it on the screen: its row's caption
    // ("User Name"), the label before it ("To:"), else its placeholder, else
    // "the text" or "the field".
    std::string nameOf(const std::shared_ptr<kit::View>& field) const;
    // The title a control is drawn with (a picture's name where it has no
    // words, "Select" for a tick box), else empty.
    std::string titleOf(const std::shared_ptr<kit::Object>& control) const;

    // Whether Tab has anywhere to go: a field, a button or a bar button.
    bool hasStops() const { return !tabStops().empty(); }
    // The field `field` (from 1) drawn, or null.
    std::shared_ptr<kit::View> fieldView(int field) const;
    // The text field held by the row under the cursor, or null.
    std::shared_ptr<kit::View> rowField() const;
    // Whether field `field` (from 1), or the input with the keyboard when 0,
    // hides what is typed into it.
    bool isSecureField(int field) const;

private:
    // The text of the nearest label on the field's line before it, or empty.
    static std::string labelBefore(const kit::View& field);
    // Field `field` (from 1) as drawn, else null and why.
    std::shared_ptr<kit::View> numbered(int field, std::string& why) const;
    // Where Tab stops: the fields in order, then the buttons and bar buttons
    // that can be pressed.
    std::vector<std::shared_ptr<kit::Object>> tabStops() const;
    // The cursor to the row of the list that holds `view`, if one does.
    void cursorToRowOf(const kit::View& view);
    // The number of the first field of the list below the rows drawn, drawn
    // now (the cursor goes down to it), or 0 when there is none.
    int fieldFurtherDown();

    ConsoleActions& actions_;
    std::weak_ptr<kit::View> followed_;
};

}
