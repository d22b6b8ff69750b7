/*
 * Acts on the view that holds the keyboard, and answers an empty string on success or a reason for
 * the status line. Typing, erasing, return and leaving a field each refuse first when
 * ConsoleActions::isEditing() is set and actions_.canType() says no. editField runs the user's
 * editor on the input's text and writes the result back through TextInput, as typing would, then
 * tells the presenter the field was typed in.
 */
#include "console/input/TextActions.h"

#include "console/input/ConsoleActions.h"
#include "console/input/TextInput.h"
#include "console/presenter/Presenter.h"

#include "kit/ui/SearchBar.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"

namespace console {

const char* const TextActions::sendingNow = "the text is being sent and takes no typing until the forum answers";

TextActions::TextActions(ConsoleActions& actions)
    : actions_(actions)
{
}

std::string TextActions::notTyping() const
{
    // The reason from blocked() comes first. An empty reason falls back to the general one.
    const std::string why = actions_.blocked();
    return why.empty() ? "the field with the keyboard is not on the screen" : why;
}

std::string TextActions::takeKeyboard(const std::shared_ptr<kit::View>& field)
{
    if (!field)
        return "no text to type into";
    // A field that already has the keyboard succeeds before the sending check. Only taking the
    // keyboard anew is refused while a text is being sent.
    if (field->isFirstResponder())
        return {};
    if (actions_.screen().isSending())
        return sendingNow;
    return field->becomeFirstResponder() ? std::string() : "the field does not take input";
}

std::string TextActions::type(const std::string& text)
{
    if (ConsoleActions::isEditing() && !actions_.canType())
        return notTyping();
    // Checked before noteTyped(), so a key refused while sending is not counted as typing.
    if (actions_.screen().isSending())
        return sendingNow;
    actions_.noteTyped();
    auto responder = kit::View::firstResponder();
    // Tried as field, text view, then search bar. A responder of none of these kinds gets the hint
    // for choosing a field.
    if (auto field = std::dynamic_pointer_cast<kit::TextField>(responder))
        return field->type(text) ? std::string() : "the field refused the text";
    if (auto editor = std::dynamic_pointer_cast<kit::TextView>(responder))
        return editor->type(text) ? std::string() : "the text refused the input";
    if (auto bar = std::dynamic_pointer_cast<kit::SearchBar>(responder))
        return bar->type(text) ? std::string() : "the search field refused the text";
    return "no field has the keyboard (choose one with: field N)";
}

std::string TextActions::erase()
{
    if (ConsoleActions::isEditing() && !actions_.canType())
        return notTyping();
    // TextInput covers all three kinds, and eraseBackward() removes one whole UTF-8 character
    // before the caret.
    auto input = TextInput::of(kit::View::firstResponder());
    if (!input)
        return "no field has the keyboard";
    actions_.noteTyped();
    return input->eraseBackward() ? std::string() : "nothing to erase";
}

std::string TextActions::pressReturn()
{
    if (ConsoleActions::isEditing() && !actions_.canType())
        return notTyping();
    auto responder = kit::View::firstResponder();
    // Return in a field or a search bar acts rather than edits, so only the text view's line break
    // below counts as typing.
    if (auto field = std::dynamic_pointer_cast<kit::TextField>(responder)) {
        field->pressReturn();
        return {};
    }
    if (auto bar = std::dynamic_pointer_cast<kit::SearchBar>(responder))
        return bar->pressSearch() ? std::string() : "the search did not start";
    if (auto editor = std::dynamic_pointer_cast<kit::TextView>(responder)) {
        actions_.noteTyped();
        return editor->type("\n") ? std::string() : "the text refused the line break";
    }
    return "no field has the keyboard";
}

std::string TextActions::leaveField()
{
    if (ConsoleActions::isEditing() && !actions_.canType())
        return notTyping();
    auto responder = kit::View::firstResponder();
    if (!responder)
        return "no field has the keyboard";
    // Resigning can be refused by the field, which keeps the keyboard.
    return responder->resignFirstResponder() ? std::string() : "the field keeps the keyboard";
}

std::string TextActions::editField(const std::shared_ptr<kit::View>& field, const EditorRun& runEditor)
{
    auto input = TextInput::of(field);
    if (!input)
        return "only text can be written in the editor";
    // Refused before runEditor is called, so a secret text is never handed to the editor.
    if (input->isSecure())
        return "a password is not written out to an editor";
    if (ConsoleActions::isEditing() && !actions_.canType())
        return notTyping();
    // The editor's file ends in one line break more than the text, which
    // comes off again: a text keeps its own breaks, even a quote's blank
    // lines before the reply.
    auto result = runEditor(input->text());
    if (!result.text)
        return result.error;
    std::string text = std::move(*result.text);
    // Each break or tab becomes one space, byte for byte, so "a\nb" becomes "a b" and the text
    // keeps its length.
    if (!input->isMultiline()) {
        for (auto& c : text)
            if (c == '\n' || c == '\r' || c == '\t')
                c = ' ';
    }
    // replaceAll() goes through the input's own user action, and the presenter is told of the
    // field afterwards so that TypedTextGuard can find its text.
    if (!input->replaceAll(text))
        return "the field refused the text";
    actions_.presenter().noteTyped(field);
    // Back to moving about: the text is written.
    if (field->isFirstResponder())
        field->resignFirstResponder();
    return {};
}

}
