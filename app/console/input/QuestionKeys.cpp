/*
 * Turns keys into answers for whatever question is open, and supplies the key-line labels for it.
 * run first asks the session for a status-line question. With none, it acts on the alert or menu
 * that actions.questions() shows, through its buttons, its fields or its chooser controls. With
 * one, it accepts only the keys that answer that question and returns false for the rest, so those
 * keys can do their own job. labels follows the same split, so the hints shown match what run
 * would do.
 */
#include "console/input/QuestionKeys.h"

#include "console/input/ConsoleActions.h"
#include "console/presenter/Presenter.h"

#include "kit/base/Localization.h"
#include "kit/ui/ButtonPrompt.h"

namespace console {

namespace {

using Question = KeySession::Question;

}

bool QuestionKeys::run(KeyCommand command, const KeyEvent& event)
{
    auto& actions = session_.actions();
    const Question question = session_.question();
    if (question == Question::None) {
        // The alert or menu on top.
        auto prompt = actions.questions().shown();
        if (!prompt)
            return false;
        const bool chooser = actions.questions().isChooser();
        // A digit key gives a button or field number counted from 1, with 0 standing for 10: '3'
        // gives 3 and '0' gives 10. Only PressButton uses the value.
        const int number = event.key.ch == '0' ? 10 : static_cast<int>(event.key.ch - '0');
        switch (command) {
        case KeyCommand::PressButton:
            session_.noteOpened();
            session_.say(chooser ? actions.questions().pickField(number) : actions.questions().pressButton(number));
            return true;
        case KeyCommand::Yes: {
            // The Yes button is found by its localized title. When there is none, false lets the
            // key go elsewhere. pressButton counts from 1, hence yes + 1.
            const int yes = prompt->indexOfButtonWithTitle(kit::localized("Yes"));
            if (yes < 0)
                return false;
            session_.say(actions.questions().pressButton(yes + 1));
            return true;
        }
        case KeyCommand::Keep:
            // On a chooser only Enter accepts, pressing the marked control or its Done. Esc, and
            // Enter on anything else, keep what is there.
            if (chooser && event.key.code == Key::Code::Enter) {
                session_.noteOpened();
                session_.say(actions.questions().accept());
                return true;
            }
            session_.say(actions.questions().keep());
            return true;
        case KeyCommand::QuestionField:
            // BackTab marks the previous field and any other key of this command marks the next.
            session_.say(actions.fields().focusNextField(event.key.code == Key::Code::BackTab ? -1 : 1));
            return true;
        case KeyCommand::QuestionChoice:
            // Only a chooser has choices to step through. Left or Up steps back one choice, and
            // every other key of this command steps forward.
            if (!chooser)
                return false;
            session_.say(actions.questions().step(
                event.key.code == Key::Code::Left || event.key.code == Key::Code::Up ? -1 : 1));
            return true;
        default:
            return false;
        }
    }
    // A question of the status line's.
    const bool typing = actions.canType();
    switch (command) {
    case KeyCommand::SameKeyAgain: {
        // The same key again answers only two questions: the tab question, when it is that tab's
        // own key, and the quit question, when it is Ctrl-C. For Send it is no answer, and false
        // is returned.
        const bool again = (question == Question::ShowingTab && event.key.tab() == session_.questionTab())
            || (question == Question::Quit && event.key.isControl('C'));
        if (!again)
            return false;
        break;
    }
    case KeyCommand::Yes:
        // While typing, y is a letter of the text.
        if (typing || question == Question::ShowingTab)
            return false;
        break;
    case KeyCommand::Keep:
        if (typing)
            return false;
        // Esc drops the question and only says what was kept; nothing of the question is carried
        // out.
        session_.dropQuestion();
        session_.say(question == Question::ShowingTab ? "stayed where you are"
                : question == Question::Send || question == Question::SendNow ? "not sent: s, then y, each on its own, sends"
                                                      : "kept: nothing was thrown away");
        return true;
    default:
        return false;
    }
    // The tab is read before the question is dropped, because the ShowingTab answer below still
    // needs it.
    const int tab = session_.questionTab();
    session_.dropQuestion();
    std::string result;
    switch (question) {
    case Question::Quit:
        // Quit clears the status line before the quit hook runs. With no hook set, the question is
        // only dropped.
        session_.say({});
        if (session_.hooks().quit)
            session_.hooks().quit();
        return true;
    case Question::ShowingTab:
        // The tab is passed by its number; choosing the tab that is already showing takes it back
        // to its first screen.
        result = actions.screen().chooseTab(std::to_string(tab));
        break;
    case Question::Send:
        // Sent only once a pause shows the y was not the first letter of a
        // word (KeyHandler::settleSend).
        session_.ask(Question::SendNow, "Sending once you pause; typing on goes back into the text");
        return true;
    case Question::SendNow:
    case Question::None:
        break;
    }
    session_.say(result);
    return true;
}

ModeKeys::Labels QuestionKeys::labels(const KeyTable::Row& row) const
{
    const auto& actions = session_.actions();
    const Question question = session_.question();
    const bool typing = actions.canType();
    auto one = [&](std::string text, int rank) { return Labels { { std::move(text), rank } }; };
    if (question != Question::None) {
        // A status-line question puts all its hints on the SameKeyAgain row; every other row shows
        // nothing while it is open.
        if (row.command != KeyCommand::SameKeyAgain)
            return {};
        const std::string keep = typing ? "typing on keeps it" : KeyTable::keysOf(KeyCommand::Keep, 2) + " keep it";
        const std::string quit = KeyTable::keysOf(KeyCommand::TypingQuit) + " again";
        const std::string yes = KeyTable::keysOf(KeyCommand::Yes);
        switch (question) {
        case Question::Quit:
            // While typing, y is a letter of the text, so only the quit key again is offered.
            return { { (typing ? quit : quit + " or " + yes) + " quits, throwing the text away", 1 },
                { keep, 2 } };
        case Question::ShowingTab:
            return { { Key::function(session_.questionTab()).name() + " again goes back to the tab's first screen", 1 },
                { "any other key stays", 2 } };
        case Question::Send:
            return { { KeyTable::keysOf(KeyCommand::Yes) + " sends", 1 }, { KeyTable::keysOf(KeyCommand::Keep, 2, "/") + " keep writing", 2 } };
        case Question::SendNow:
            return { { "a pause sends", 1 }, { "typing on keeps writing", 2 } };
        case Question::None:
            break;
        }
        return {};
    }
    auto prompt = actions.questions().shown();
    if (!prompt)
        return {};
    const std::string keep = actions.questions().keepingTitle();
    if (actions.questions().isChooser()) {
        // The digit hint is capped at 9. For example, 12 fields label "1-9 its fields", 3 fields
        // label "1-3 its fields", and 1 field labels "1 its field".
        const int fields = static_cast<int>(session_.presenter().frame().fields.size());
        switch (row.command) {
        case KeyCommand::PressButton:
            return one(fields == 1 ? "1 its field" : "1-" + std::to_string(std::min(fields, 9)) + " its fields", 4);
        case KeyCommand::Keep: {
            Labels out;
            // The Enter hint appears only when acceptingTitle names something to press; the Esc
            // hint is always there.
            if (const auto accept = actions.questions().acceptingTitle(); !accept.empty())
                out.push_back({ "Enter " + accept, 1 });
            out.push_back({ "Esc " + keep, 2 });
            return out;
        }
        case KeyCommand::QuestionField:
            return one(KeyTable::keysOf(row.command, 1) + " mark", 3);
        case KeyCommand::QuestionChoice:
            return one(KeyTable::keysOf(row.command, 2, "/") + " " + row.label, 3);
        default:
            return {};
        }
    }
    switch (row.command) {
    case KeyCommand::PressButton:
        // An alert with one button and no field is answered by Enter or Esc through keep(), so no
        // digit is offered.
        if (prompt->numberOfButtons() == 1 && !actions.questions().hasFields())
            return {};
        return one(KeyTable::numberKeys(prompt->numberOfButtons()) + " " + row.label + " (on its own)", row.rank);
    case KeyCommand::Keep:
        // There is no keep hint when keepingTitle finds no button that keeps what is there.
        if (keep.empty())
            return {};
        if (prompt->numberOfButtons() == 1)
            return one(KeyTable::keysOf(row.command) + " " + keep, row.rank);
        return one(KeyTable::keysOf(row.command, 2) + " " + keep, row.rank);
    case KeyCommand::QuestionField:
        // The Tab hint shows only for an alert with fields of its own.
        return actions.questions().hasFields() ? one(KeyTable::labelOf(row), row.rank) : Labels {};
    default:
        return {};
    }
}

}
