#include "console/input/FieldKeys.h"

#include "console/input/ConsoleActions.h"
#include "console/input/MovingKeys.h"
#include "console/input/TextInput.h"
#include "console/presenter/Presenter.h"

#include "kit/ui/Button.h"
#include "kit/ui/Switch.h"
#include "kit/ui/View.h"

namespace console {

bool FieldKeys::run(KeyCommand command, const KeyEvent& event)
{
    auto& actions = session_.actions();
    auto marked = actions.fields().marked();
    const bool text = TextInput::of(std::dynamic_pointer_cast<kit::View>(marked)).has_value();
    std::string result;
    switch (command) {
    case KeyCommand::Activate:
        if (!actions.fields().activateFocus(result)) {
            if (event.key.code == Key::Code::Enter) {
                session_.noteOpened();
                result = actions.lists().openRow();
            } else {
                session_.step(&BodyViewport::pageDown);
                return true;
            }
        } else if (!text) {
            // A button pressed: what it opened is no place for keys typed behind.
            session_.noteOpened();
        } else if (event.key.isChar(' ') && result.empty() && actions.canType()) {
            // Space takes a text left with Esc back, and is the space typed.
            result = actions.text().type(" ");
        }
        session_.say(result);
        return true;
    case KeyCommand::PreviousChoice:
    case KeyCommand::NextChoice:
        if (actions.fields().stepChoice(command == KeyCommand::NextChoice ? 1 : -1, result)) {
            session_.say(result);
            return true;
        }
        // Elsewhere Left is back and Right opens, as in a list.
        if (command == KeyCommand::PreviousChoice) {
            session_.say(actions.screen().back());
        } else {
            session_.noteOpened();
            session_.say(actions.lists().openRow());
        }
        return true;
    case KeyCommand::LetGo:
        // A text left with Esc keeps its mark (Enter types into it again),
        // and the next Esc closes the form; other marks let go first.
        if (text) {
            if (event.amidTyping)
                session_.say(MovingKeys::closingAmidTyping);
            else
                MovingKeys::close(session_, false);
            return true;
        }
        session_.presenter().setFocus({});
        session_.say({});
        return true;
    default:
        return true;
    }
}

ModeKeys::Labels FieldKeys::labels(const KeyTable::Row& row) const
{
    const auto& actions = session_.actions();
    auto marked = actions.fields().marked();
    auto view = std::dynamic_pointer_cast<kit::View>(marked);
    switch (row.command) {
    case KeyCommand::Activate:
        if (TextInput::of(view)) {
            // A text being sent takes no typing: no way back to offer.
            if (actions.screen().isSending())
                return {};
            return { { KeyTable::keysOf(row.command, 0) + " back to " + actions.fields().nameOf(view), row.rank } };
        }
        if (std::dynamic_pointer_cast<kit::Switch>(view))
            return { { KeyTable::keysOf(row.command, 0) + " flip", row.rank } };
        if (actions.fields().isChoiceMarked())
            return { { KeyTable::keysOf(row.command, 0) + " next choice", row.rank } };
        if (const auto title = actions.fields().titleOf(marked); !title.empty())
            return { { KeyTable::keysOf(row.command) + " press [" + title + "]", row.rank } };
        return { { KeyTable::keysOf(row.command) + " press it", row.rank } };
    case KeyCommand::PreviousChoice:
        return actions.fields().isChoiceMarked() ? Labels { { KeyTable::labelOf(row), row.rank } } : Labels {};
    case KeyCommand::LetGo:
        if (TextInput::of(view)) {
            const std::string close = MovingKeys::closeLabel(session_);
            return close.empty() ? Labels {} : Labels { { close, row.rank } };
        }
        return { { KeyTable::keysOf(row.command) + " let go", row.rank } };
    default:
        return {};
    }
}

}
