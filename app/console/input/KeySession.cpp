/*
 * Holds the keyboard state that every key mode shares: whether the command line or help is open,
 * the line being typed, digits typed to open a row or link, the question waiting for an answer,
 * and the status message. Lines from the command line go to the full screen's own help and editor
 * first, and to the interpreter otherwise. Questions set by ask stay until dropQuestion clears
 * them. The quit and edit hooks come from outside and may be empty.
 */
#include "console/input/KeySession.h"

#include "console/input/CommandInterpreter.h"
#include "console/input/CommandTable.h"
#include "console/input/ConsoleActions.h"
#include "console/presenter/Presenter.h"

#include "kit/ui/View.h"

#include <cstdlib>

namespace console {

KeySession::KeySession(Presenter& presenter, ConsoleActions& actions, CommandInterpreter& interpreter, Hooks hooks, Options options)
    : presenter_(presenter)
    , actions_(actions)
    , interpreter_(interpreter)
    , hooks_(std::move(hooks))
    , options_(std::move(options))
    , viewport_(actions)
{
    // The status starts out showing the note from the options.
    status_.set(options_.note);
}

void KeySession::openCommandLine(std::string start)
{
    commandLine_ = true;
    line_ = std::move(start);
}

void KeySession::openHelp()
{
    help_ = true;
    helpTop_ = 0;
}

void KeySession::runCommand(const std::string& line)
{
    // The first word picks the table row and the rest is the words after it: "  edit 3" gives
    // "edit" and "3". A word not in the table matches none of the cases below, so the whole line
    // goes unchanged to the interpreter.
    const std::size_t from = line.find_first_not_of(" \t");
    const std::string trimmed = from == std::string::npos ? std::string() : line.substr(from);
    const std::size_t space = trimmed.find_first_of(" \t");
    const std::size_t restAt = space == std::string::npos ? std::string::npos : trimmed.find_first_not_of(" \t", space);
    const std::string rest = restAt == std::string::npos ? std::string() : trimmed.substr(restAt);
    const CommandTable::Row* row = CommandTable::find(std::string_view(trimmed).substr(0, space));
    const LineCommand command = row ? row->command : LineCommand::OpenNumber;
    // The full screen has the help itself, and an editor to hand the field to.
    if (row && command == LineCommand::Help && rest.empty()) {
        openHelp();
        return;
    }
    if (row && command == LineCommand::Edit) {
        // A number names a field; without one, the view with the keyboard is used, then the
        // presenter's focus.
        auto field = !rest.empty() ? actions_.fields().fieldView(std::atoi(rest.c_str())) : kit::View::firstResponder();
        if (!field)
            field = presenter_.focus();
        if (!field) {
            say(std::string("say which field: ") + CommandTable::nameOf(LineCommand::Edit) + " N");
            return;
        }
        say(edit(field));
        return;
    }
    auto result = interpreter_.execute(line);
    if (result.quit) {
        requestQuit();
        return;
    }
    // A field given its text is done with: the next keys are keys again.
    const bool filled = row && command == LineCommand::Field && rest.find_first_of(" \t") != std::string::npos;
    if (filled && result.message.empty() && ConsoleActions::isEditing()) {
        auto field = kit::View::firstResponder();
        if (field && field->resignFirstResponder())
            presenter_.setFocus(field);
    }
    say(result.message);
}

void KeySession::typeDigit(char32_t digit)
{
    const auto& frame = presenter_.frame();
    // Rows are numbered if there are any, else links; openNumber makes the same choice.
    const bool rows = frame.rowCount() > 0;
    const int count = rows ? frame.rowCount() : static_cast<int>(frame.links.size());
    if (count == 0) {
        number_.clear();
        say("nothing here has a number to open (F1 to F10 choose tabs)");
        return;
    }
    number_ += static_cast<char>(digit);
    const long n = std::strtol(number_.c_str(), nullptr, 10);
    // Opened at once unless a longer number could still follow.
    if (n * 10 > count || number_.size() >= 6) {
        openNumber();
        return;
    }
    say(number_ + ": Enter opens " + (rows ? "row " : "link ") + std::to_string(n) + ", or type more digits");
}

void KeySession::eraseDigit()
{
    if (!number_.empty())
        number_.pop_back();
    // With digits left, the status keeps showing them; once none are left, it is emptied.
    say(number_.empty() ? std::string() : number_ + ": Enter opens it");
}

void KeySession::openNumber()
{
    const int n = std::atoi(number_.c_str());
    number_.clear();
    noteOpened();
    if (presenter_.frame().rowCount() > 0)
        say(actions_.lists().openRow(n));
    else
        say(actions_.lists().followLink(n));
}

void KeySession::ask(Question question, std::string text, int tab)
{
    question_ = question;
    questionTab_ = tab;
    questionText_ = text;
    number_.clear();
    say(std::move(text));
}

void KeySession::dropQuestion()
{
    question_ = Question::None;
    questionTab_ = 0;
    questionText_.clear();
}

void KeySession::requestQuit(bool amidTyping)
{
    const std::string unsent = actions_.unsentText();
    // The quit hook runs at once only with no unsent text and outside typing; otherwise a Quit
    // question is asked.
    if (unsent.empty() && !amidTyping) {
        if (hooks_.quit)
            hooks_.quit();
        return;
    }
    const std::string what = unsent.empty() ? "Quit?" : "Quit and throw away " + unsent + "?";
    // On the command line, as in a text, y and Enter are the line's.
    const bool typing = actions_.canType() || commandLine_;
    const std::string yes = typing ? "Ctrl-C again, on its own, quits" : "Ctrl-C again or y, on its own, quits";
    const std::string no = typing ? "typing on keeps it" : "Enter or Esc keeps it";
    ask(Question::Quit, (amidTyping && unsent.empty() ? "Ctrl-C came amid typing. " : "") + what + " " + yes + "; " + no);
}

void KeySession::askToSend()
{
    // Asked even where nothing can be sent yet: the letters typed on behind
    // the s are a word, and go back into the text with it.
    const std::string back = "; typing on goes back into the text, the s with it";
    if (actions_.screen().canSend())
        ask(Question::Send, "Send it? y, on its own, sends; Enter or Esc does not" + back);
    else
        ask(Question::Send, "Nothing to send here yet (s, then y, sends)" + back);
}

void KeySession::chooseTab(int tab)
{
    number_.clear();
    // A tab already showing asks before going back to its first screen; any other tab is chosen at
    // once.
    if (const std::string title = actions_.screen().showingTabWithPath(tab); !title.empty()) {
        ask(Question::ShowingTab,
            title + " is showing: F" + std::to_string(tab) + " again, on its own, goes back to its first screen; any other key stays", tab);
        return;
    }
    say(actions_.screen().chooseTab(std::to_string(tab)));
}

std::string KeySession::edit(const std::shared_ptr<kit::View>& field)
{
    return hooks_.edit ? hooks_.edit(field) : std::string("no editor here");
}

// move is a member of BodyViewport, called on the viewport after it follows the frame just
// rendered.
void KeySession::step(std::string (BodyViewport::*move)(const Frame&))
{
    // Moving on leaves the marked field: Enter opens rows again.
    if (presenter_.focusedObject())
        presenter_.setFocus({});
    // Keys in a burst: each moves from where the one before it left the view.
    presenter_.renderIfNeeded();
    viewport_.follow(presenter_.frame());
    say((viewport_.*move)(presenter_.frame()));
}

}
