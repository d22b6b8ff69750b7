/*
 * Carries out the keys that move about any screen, and decides what the key line says of each. run
 * maps each command to a call on the session, on its actions (screen, fields, lists) or on the
 * body viewport, and reports any result through session.say; every command answers true, even ones
 * this group does not handle. labels reads the presenter's frame and the screen's state to decide
 * whether a key is offered and at what rank, ranking the bar's keys early on a form that can send.
 * close and closeLabel are static, so other key groups can share them with only a session.
 */
#include "console/input/MovingKeys.h"

#include "console/input/ConsoleActions.h"
#include "console/input/TypingKeys.h"
#include "console/presenter/Presenter.h"

namespace console {

// Said in place of closing when the Close key arrives with event.amidTyping set, so the form and
// its typed text stay.
const char* const MovingKeys::closingAmidTyping = "Esc came amid typing: the form stays (Esc on its own closes it)";

// With orLeave false it only closes the top screen and says what closeTop reported. With orLeave
// true it tries leaveScreen first.
void MovingKeys::close(KeySession& session, bool orLeave)
{
    auto& screen = session.actions().screen();
    std::string result;
    if (!orLeave) {
        screen.closeTop(result);
        session.say(result);
        return;
    }
    // Quits only when nothing could be left and this is the first screen; elsewhere a failed leave
    // is said like a successful one, through result.
    if (!screen.leaveScreen(result) && session.actions().isOnFirstScreen()) {
        session.requestQuit();
        return;
    }
    session.say(result);
}

// A bar key with the Cancel role wins, named by its own title (the Close keys, a space, then the
// title); otherwise the table's own label, and only if the screen can close. An empty string tells
// labels to offer nothing.
std::string MovingKeys::closeLabel(const KeySession& session)
{
    const auto& screen = session.actions().screen();
    for (const auto& key : screen.barKeys())
        if (key.role == ScreenActions::BarKey::Role::Cancel)
            return KeyTable::keysOf(KeyCommand::Close) + " " + key.title;
    return screen.canClose() ? KeyTable::labelOf(*KeyTable::rowOf(KeyCommand::Close)) : "";
}

bool MovingKeys::run(KeyCommand command, const KeyEvent& event)
{
    auto& actions = session_.actions();
    switch (command) {
    // Each movement hands session.step the viewport method to call, so the session picks the
    // viewport it applies to.
    case KeyCommand::Down:
        session_.step(&BodyViewport::down);
        return true;
    case KeyCommand::Up:
        session_.step(&BodyViewport::up);
        return true;
    case KeyCommand::PageDown:
        session_.step(&BodyViewport::pageDown);
        return true;
    case KeyCommand::PageUp:
        session_.step(&BodyViewport::pageUp);
        return true;
    case KeyCommand::Top:
        session_.step(&BodyViewport::toTop);
        return true;
    case KeyCommand::Bottom:
        session_.step(&BodyViewport::toEnd);
        return true;
    case KeyCommand::OpenNumber:
        // Digits gather into a number held by the session; labels shows it while it is being
        // typed.
        session_.typeDigit(event.key.ch);
        return true;
    case KeyCommand::Back:
        session_.say(actions.screen().back());
        return true;
    case KeyCommand::ChooseTab:
        // Amid typing a tab key is a slip: the words typed on would run as
        // commands on the other tab.
        if (event.amidTyping) {
            session_.say(event.key.name() + " came amid typing and was left out: on its own it chooses the tab");
            return true;
        }
        session_.chooseTab(event.key.tab());
        return true;
    case KeyCommand::Send:
        session_.askToSend();
        return true;
    case KeyCommand::LeftBarButton:
    case KeyCommand::RightBarButton:
        // true presses the left bar button, false the right one.
        session_.say(actions.screen().pressBarButtonByKey(command == KeyCommand::LeftBarButton));
        return true;
    case KeyCommand::NextField:
    case KeyCommand::PreviousField:
        // The direction is +1 for the next field and -1 for the previous one.
        session_.say(actions.fields().focusNextField(command == KeyCommand::NextField ? 1 : -1));
        return true;
    case KeyCommand::NextPage:
    case KeyCommand::PreviousPage:
        // The direction is +1 for the next page and -1 for the previous one.
        session_.say(actions.lists().turnPage(command == KeyCommand::NextPage ? 1 : -1));
        return true;
    case KeyCommand::Close:
        if (event.amidTyping) {
            session_.say(closingAmidTyping);
            return true;
        }
        close(session_, false);
        return true;
    // Unlike Close, Leave has no amidTyping check, so it acts even amid typing.
    case KeyCommand::Leave:
        close(session_, true);
        return true;
    case KeyCommand::Quit:
        session_.requestQuit();
        return true;
    case KeyCommand::EditField: {
        // The presenter's focused field comes first; only without one is the row's field tried,
        // and with neither the user is told to Tab to one.
        auto field = session_.presenter().focus();
        if (!field)
            field = actions.fields().rowField();
        session_.say(field ? session_.edit(field) : std::string("no text field here: Tab to one first"));
        return true;
    }
    case KeyCommand::CommandLine:
        session_.openCommandLine("");
        return true;
    case KeyCommand::GoToAddress:
        // The command line opens already holding the command word, so only its argument is left to
        // type.
        session_.openCommandLine("url ");
        return true;
    case KeyCommand::FollowLink:
        session_.openCommandLine("link ");
        return true;
    case KeyCommand::ShowHelp:
        session_.openHelp();
        return true;
    case KeyCommand::Redraw:
        // The repaint hook may be unset, in which case Redraw does nothing.
        if (session_.hooks().repaint)
            session_.hooks().repaint();
        return true;
    // A command outside this group still answers true, so it counts as handled.
    default:
        return true;
    }
}

ModeKeys::Labels MovingKeys::labels(const KeyTable::Row& row) const
{
    const auto& actions = session_.actions();
    const auto& frame = session_.presenter().frame();
    const auto& screen = actions.screen();
    // Wraps a single label at the row's own rank.
    auto one = [&](std::string text) { return Labels { { std::move(text), row.rank } }; };
    // On a form the bar's keys come first, a list's after its own.
    const bool form = screen.canSend();
    switch (row.command) {
    case KeyCommand::Down:
    case KeyCommand::CommandLine:
        return one(KeyTable::labelOf(row));
    case KeyCommand::PageDown:
        // On a marked field Space is the field's.
        if (actions.fields().marked())
            return one(KeyTable::keyIn(KeyMode::Field, KeyCommand::PageDown) + "/" + KeyTable::keyIn(KeyMode::Field, KeyCommand::PageUp) + " "
                + row.label);
        return one(KeyTable::labelOf(row));
    case KeyCommand::OpenNumber:
        // A number being typed shows at rank 0, ahead of every other label. With rows the digits
        // open one; with only links they choose a link; otherwise no label is shown.
        if (!session_.number().empty())
            return { { session_.number() + "_ Enter opens it (Backspace, Esc)", 0 } };
        if (frame.rowCount() > 0)
            return one(KeyTable::labelOf(row));
        if (!frame.links.empty())
            return one(KeyTable::keysOf(row.command) + " link");
        return {};
    case KeyCommand::FollowLink:
        // Offered only on a page with links and no rows, the same case where the digits' label
        // reads "link".
        return frame.rowCount() == 0 && !frame.links.empty() ? one(KeyTable::labelOf(row)) : Labels {};
    case KeyCommand::Back:
        return screen.canGoBack() ? one(KeyTable::labelOf(row)) : Labels {};
    case KeyCommand::ChooseTab: {
        const int tabs = screen.tabCount();
        if (tabs == 0)
            return {};
        return one(KeyTable::tabKeys(tabs) + " " + row.label);
    }
    case KeyCommand::NextPage:
        // Page buttons take precedence, then a Load More row, then the screen's own Next/Previous
        // buttons; with none of these the key is not offered.
        if (actions.lists().hasPages())
            return one(KeyTable::labelOf(row));
        if (actions.lists().hasLoadMore())
            return one(KeyTable::keysOf(row.command) + " more");
        if (actions.lists().hasSteps())
            return one(KeyTable::keysOf(KeyCommand::NextPage) + "/" + KeyTable::keysOf(KeyCommand::PreviousPage) + " next, previous");
        return {};
    case KeyCommand::Send:
        // A Send-role bar key is named by its own title; without one, the table's label is used if
        // the screen can send.
        for (const auto& key : screen.barKeys())
            if (key.role == ScreenActions::BarKey::Role::Send)
                return { { KeyTable::keysOf(row.command) + " " + key.title, form ? 5 : row.rank } };
        return screen.canSend() ? Labels { { KeyTable::labelOf(row), form ? 5 : row.rank } } : Labels {};
    case KeyCommand::LeftBarButton:
    case KeyCommand::RightBarButton: {
        Labels out;
        // Gives one label for each Other-role bar key on that side, so there may be several labels
        // or none.
        for (const auto& key : screen.barKeys())
            if (key.role == ScreenActions::BarKey::Role::Other && key.left == (row.command == KeyCommand::LeftBarButton))
                out.push_back({ KeyTable::keysOf(row.command) + " " + key.title, form ? 6 : row.rank });
        return out;
    }
    case KeyCommand::Close: {
        const std::string close = closeLabel(session_);
        return close.empty() ? Labels {} : Labels { { close, form ? 4 : row.rank } };
    }
    case KeyCommand::NextField:
        return actions.fields().hasStops() ? one(KeyTable::labelOf(row)) : Labels {};
    case KeyCommand::Leave:
        // Reads "quit" on the first screen, where close(session, true) may quit.
        return one(KeyTable::keysOf(row.command) + (actions.isOnFirstScreen() ? " quit" : " leave"));
    default:
        return {};
    }
}

}
