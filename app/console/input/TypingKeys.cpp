/*
 * Handles the editing keys of typing mode and the labels those keys show on the key line. run()
 * acts on the first responder: for most commands it calls the session's text and field actions,
 * and it speaks their answer through session_.say(). For caret moves and most erasing it calls the
 * TextInput behind that responder directly. labels() and barLabels() read the same session state
 * to decide which keys to offer, so a label appears only where its key has something to act on.
 */
#include "console/input/TypingKeys.h"

#include "console/input/ConsoleActions.h"
#include "console/input/ExternalEditor.h"
#include "console/input/TextInput.h"
#include "console/presenter/Presenter.h"

#include "kit/ui/View.h"

namespace console {

// Returns true on every path, including when there is no text input to act on, so each typing
// command is taken as handled.
bool TypingKeys::run(KeyCommand command, const KeyEvent& event)
{
    auto& actions = session_.actions();
    const Key& key = event.key;
    auto responder = kit::View::firstResponder();
    // Input may be null when the first responder is not a text input; the caret and erase cases
    // check it before use.
    auto input = TextInput::of(responder);
    switch (command) {
    case KeyCommand::LeaveText: {
        const std::string result = actions.text().leaveField();
        // The text stays marked: Enter or Space types into it again.
        if (result.empty() && responder)
            session_.presenter().setFocus(responder);
        session_.say(result);
        return true;
    }
    case KeyCommand::Return:
        session_.say(actions.text().pressReturn());
        // A return that sent the text away (a search, a sign-in) leaves
        // nothing marked to type into again: Enter opens rows once more.
        if (responder && !responder->isFirstResponder() && session_.presenter().focusedObject() == responder)
            session_.presenter().setFocus({});
        // It opened something: keys typed fast behind it were meant for the
        // text, and are left out rather than run.
        if (!actions.canType())
            session_.noteOpened();
        return true;
    case KeyCommand::NextText:
    case KeyCommand::PreviousText:
        // Next steps by +1 and Previous by -1 through the text fields.
        session_.say(actions.fields().focusNextTextField(command == KeyCommand::NextText ? 1 : -1));
        return true;
    case KeyCommand::MoveInText:
        if (!input)
            return true;
        if (key.code == Key::Code::Up || key.code == Key::Code::Down) {
            // In a single-line input Up and Down do nothing, but the key is still handled.
            if (input->isMultiline())
                key.code == Key::Code::Up ? input->moveLineUp() : input->moveLineDown();
        } else if (key.code == Key::Code::Left || key.isControl('B')) {
            input->moveLeft();
        } else if (key.code == Key::Code::Right || key.isControl('F')) {
            input->moveRight();
        } else if (key.code == Key::Code::Home || key.isControl('A')) {
            input->moveToLineStart();
        } else {
            input->moveToLineEnd();
        }
        return true;
    case KeyCommand::EraseInText: {
        // Backspace goes through the text actions, which give something to speak; the other erases
        // call the input directly and speak nothing.
        if (key.code == Key::Code::Backspace) {
            session_.say(actions.text().erase());
            return true;
        }
        if (!input)
            return true;
        bool changed = false;
        if (key.code == Key::Code::Delete || key.isControl('D'))
            changed = input->eraseForward();
        else if (key.isControl('U'))
            changed = input->eraseToLineStart();
        else if (key.isControl('K'))
            changed = input->eraseToLineEnd();
        else if (key.isControl('W'))
            changed = input->eraseWordBackward();
        // Typing is noted only when the erase changed the text, so an erase with nothing to remove
        // counts as no edit.
        if (changed)
            actions.noteTyped();
        return true;
    }
    case KeyCommand::EditText:
        session_.say(session_.edit(responder));
        return true;
    case KeyCommand::TypingTab:
        session_.chooseTab(key.tab());
        return true;
    case KeyCommand::TypingQuit:
        session_.requestQuit(event.amidTyping);
        return true;
    default:
        return true;
    }
}

std::vector<std::string> TypingKeys::barLabels(const KeySession& session, const std::string& leave)
{
    using Role = ScreenActions::BarKey::Role;
    std::vector<std::string> out;
    for (const auto& button : session.actions().screen().barKeys()) {
        // Example: a Send button is labelled with Send's keys, a Cancel button with Close's, and
        // any other button with the left or right bar key by its side.
        const KeyCommand command = button.role == Role::Send ? KeyCommand::Send
            : button.role == Role::Cancel                   ? KeyCommand::Close
            : button.left                                   ? KeyCommand::LeftBarButton
                                                            : KeyCommand::RightBarButton;
        const std::string key = KeyTable::keysOf(command);
        // Each label is the leave keys, this command's keys, a space and the button's title.
        out.push_back(leave + key + " " + button.title);
    }
    return out;
}

ModeKeys::Labels TypingKeys::labels(const KeyTable::Row& row) const
{
    switch (row.command) {
    case KeyCommand::LeaveText: {
        // The key line names the text the keys go into.
        Labels out { { "typing into " + session_.actions().fields().nameOf(kit::View::firstResponder()) + ": " + KeyTable::labelOf(row), 0 } };
        for (auto& bar : barLabels(session_, KeyTable::keysOf(row.command) + " "))
            out.push_back({ std::move(bar), row.rank });
        return out;
    }
    case KeyCommand::NextText: {
        // Counts the text inputs among the frame's fields, skipping fields whose views are gone.
        // The label shows only when there are two or more, since with one there is nowhere to
        // move. PreviousText falls to the default and gets no label of its own.
        int texts = 0;
        for (const auto& field : session_.presenter().frame().fields)
            if (auto view = field.lock(); view && ConsoleActions::isTextInput(*view))
                ++texts;
        return texts > 1 ? Labels { { KeyTable::labelOf(row), row.rank } } : Labels {};
    }
    case KeyCommand::EditText: {
        // Offered only where it works: an editor there to run, a text it may see.
        auto input = TextInput::of(kit::View::firstResponder());
        // The editor is offered only when four things hold: an edit hook exists, a text input has
        // focus, that input is not secure, and an external editor is available.
        const bool works = session_.hooks().edit && input && !input->isSecure() && ExternalEditor::isAvailable();
        return works ? Labels { { KeyTable::labelOf(row), row.rank } } : Labels {};
    }
    default:
        return {};
    }
}

}
