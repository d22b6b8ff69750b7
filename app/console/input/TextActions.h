#pragma once

#include "console/input/ExternalEditor.h"

#include <functional>
#include <memory>
#include <string>

namespace kit {
class View;
}

namespace console {

class ConsoleActions;

// Typing into the text input that has the keyboard: what is typed, erased,
// the return key, leaving it, and writing a text in the user's editor.
class TextActions {
public:
    // What typing meets while the text in front is being sent.
    static const char* const sendingNow;

    explicit TextActions(ConsoleActions& actions);

    std::string type(const std::string& text);
    std::string erase();
    std::string pressReturn();
    // Leaves the field that has the keyboard.
    std::string leaveField();
    // `field` takes the keyboard again (a text left with Esc, typed on).
    std::string takeKeyboard(const std::shared_ptr<kit::View>& field);

    // Writes the text of a text field or text view with `runEditor` (the
    // user's editor) and puts the result in, as typing would. A field of
    // one line takes the lines joined; a secret field is never written out.
    using EditorRun = std::function<ExternalEditor::Result(const std::string& text)>;
    std::string editField(const std::shared_ptr<kit::View>& field, const EditorRun& runEditor);

private:
    // Why what is typed reaches no text.
    std::string notTyping() const;

    ConsoleActions& actions_;
};

}
