/*
 * Turns one typed command line into a call on ConsoleActions. execute() trims the line, splits off
 * its first word and looks it up in CommandTable, or takes a bare number as "open row N". It then
 * checks the argument the command needs and hands the call to the lists, screen, fields or text
 * part of the actions, answering their message in a Result. echo() rebuilds the same line for
 * showing back, masking text typed into a secure field, and is asked before execute(). The editor
 * runner given at construction is kept for the edit command.
 */
#include "console/input/CommandInterpreter.h"

#include "console/input/CommandTable.h"
#include "console/input/ConsoleActions.h"
#include "console/input/ExternalEditor.h"
#include "console/text/TextLine.h"

#include "kit/base/Text.h"
#include "kit/ui/View.h"

#include <charconv>
#include <optional>
#include <utility>

namespace console {

namespace {

// A typed line may end in a carriage return.
constexpr std::string_view kLineBlanks = " \t\r";

// The whole string must parse as a non-negative number: "1.5" gives 1.5, while "", "2s" (trailing
// characters) and "-1" give nothing.
std::optional<double> seconds(std::string_view s)
{
    double d = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || d < 0)
        return std::nullopt;
    return d;
}

}

CommandInterpreter::CommandInterpreter(ConsoleActions& actions, ExternalEditor::Runner runEditor)
    : actions_(actions)
    , runEditor_(std::move(runEditor))
{
}

std::string CommandInterpreter::echo(std::string_view raw) const
{
    std::string line(raw);
    // Only trailing carriage returns and spaces are cut from the shown line; leading blanks stay
    // in what is echoed.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    const std::string_view view = kit::trim(line, kLineBlanks);
    const auto space = view.find_first_of(" \t");
    const std::string_view word = view.substr(0, space);
    // A line of one word has no argument to hide, so it comes back as typed.
    if (space == std::string_view::npos)
        return line;
    std::string_view rest = view.substr(space + 1);
    // One '*' per terminal column of the secret, so the masked text is as wide on screen as the
    // typed one.
    auto mask = [](std::string_view secret) { return std::string(static_cast<std::size_t>(TextLine::columns(secret)), '*'); };
    const auto* command = CommandTable::find(word);
    if (!command)
        return line;
    // All the text of a type command is masked when isSecureField(0) holds.
    if (command->command == LineCommand::Type && actions_.fields().isSecureField(0))
        return std::string(word) + " " + mask(rest);
    // For "field N TEXT" only TEXT is masked, and only when field N is secure: with field 2
    // secure, "f 2 abc" echoes "f 2 ***", while "f 2" alone shows as typed.
    if (command->command == LineCommand::Field) {
        rest = kit::trim(rest, kLineBlanks);
        const auto gap = rest.find_first_of(" \t");
        if (gap == std::string_view::npos)
            return line;
        const auto n = ConsoleActions::number(rest.substr(0, gap));
        if (n && actions_.fields().isSecureField(*n))
            return std::string(word) + " " + std::string(rest.substr(0, gap)) + " " + mask(kit::trim(rest.substr(gap + 1), kLineBlanks));
    }
    return line;
}

CommandInterpreter::Result CommandInterpreter::execute(std::string_view raw)
{
    const std::string_view line = kit::trim(raw, kLineBlanks);
    Result result;
    // Blank lines and '#' comments act on nothing and draw no frame.
    if (line.empty() || line.front() == '#') {
        result.draws = false;
        return result;
    }
    const auto space = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, space);
    // rest is the trimmed text after the first blank, empty when the word stands alone; arg copies
    // it for the calls taking a std::string.
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : kit::trim(line.substr(space + 1), kLineBlanks);
    const std::string arg(rest);

    // The message names the word as typed, so "o x" answers "say which N: o N"; returning the
    // Result lets a case end with return need(...).
    auto need = [&](const char* what) {
        result.message = std::string("say which ") + what + ": " + std::string(word) + " " + what;
        return result;
    };

    const CommandTable::Row* row = CommandTable::find(word);
    const auto number = ConsoleActions::number(word);
    // A question waits for the same command only.
    if (!row || row->command != LineCommand::Delete)
        actions_.lists().forgetPending();
    // A word that is no command is taken only as a bare number with nothing after it: "3" opens
    // row 3, but "3 x" is an unknown command.
    if (!row && !(number && rest.empty())) {
        result.message = "unknown command: " + std::string(word) + " (try: " + CommandTable::nameOf(LineCommand::Help) + ")";
        return result;
    }
    // Without a row, the check above guarantees number holds a value, so OpenNumber can
    // dereference it.
    const LineCommand command = row ? row->command : LineCommand::OpenNumber;

    switch (command) {
    case LineCommand::OpenNumber:
        result.message = actions_.lists().openRow(*number);
        break;
    case LineCommand::Open:
        if (rest.empty())
            result.message = actions_.lists().openRow();
        else if (auto n = ConsoleActions::number(rest))
            result.message = actions_.lists().openRow(*n);
        else
            return need("N");
        break;
    case LineCommand::Up:
    case LineCommand::Down: {
        // One row by default; "up 3" moves by -3 and "down 3" by 3.
        int by = 1;
        if (!rest.empty()) {
            auto n = ConsoleActions::number(rest);
            if (!n)
                return need("N");
            by = *n;
        }
        result.message = actions_.lists().moveCursor(command == LineCommand::Up ? -by : by);
        break;
    }
    case LineCommand::Row: {
        auto n = ConsoleActions::number(rest);
        if (!n)
            return need("N");
        result.message = actions_.lists().moveCursorTo(*n);
        break;
    }
    case LineCommand::Back:
        result.message = actions_.screen().back();
        break;
    case LineCommand::Tab:
        if (rest.empty())
            return need("TAB");
        result.message = actions_.screen().chooseTab(arg);
        break;
    case LineCommand::Press:
        if (rest.empty())
            return need("BUTTON");
        result.message = actions_.screen().press(arg);
        break;
    case LineCommand::Left:
    case LineCommand::Right:
        // pressBarButton is told true for the left button and false for the right.
        result.message = actions_.screen().pressBarButton(command == LineCommand::Left);
        break;
    case LineCommand::Field: {
        const auto gap = rest.find_first_of(" \t");
        // The number is the text up to the first blank; with no blank, value stays empty, so "f 2"
        // passes nullopt to field() while "f 2 abc" passes "abc".
        auto n = ConsoleActions::number(rest.substr(0, gap));
        if (!n)
            return need("N");
        std::optional<std::string> value;
        if (gap != std::string_view::npos)
            value = std::string(kit::trim(rest.substr(gap + 1), kLineBlanks));
        result.message = actions_.fields().field(*n, value);
        break;
    }
    case LineCommand::Type: {
        // Everything after one blank, blanks inside and at the end kept.
        std::string_view text = raw.substr(raw.find(word) + word.size());
        if (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        result.message = actions_.text().type(std::string(text));
        break;
    }
    case LineCommand::Edit: {
        std::shared_ptr<kit::View> field;
        // With no argument the field is whatever holds the keyboard; a number picks field N and
        // answers "no field N" when there is none.
        if (rest.empty()) {
            field = kit::View::firstResponder();
        } else if (auto n = ConsoleActions::number(rest)) {
            field = actions_.fields().fieldView(*n);
            if (!field) {
                result.message = "no field " + std::string(rest);
                return result;
            }
        } else {
            return need("N");
        }
        // No view holding the keyboard also asks for N.
        if (!field)
            return need("N");
        if (!runEditor_) {
            result.message = "no editor here";
            return result;
        }
        // editField is given a function that runs ExternalEditor::edit on a text with the stored
        // runner.
        result.message = actions_.text().editField(field, [this](const std::string& text) { return ExternalEditor::edit(text, runEditor_); });
        break;
    }
    case LineCommand::Erase:
        result.message = actions_.text().erase();
        break;
    case LineCommand::Return:
        result.message = actions_.text().pressReturn();
        break;
    case LineCommand::Leave:
        result.message = actions_.text().leaveField();
        break;
    case LineCommand::Send:
        result.message = actions_.screen().send();
        break;
    case LineCommand::Picture:
        if (rest.empty())
            return need("PATH");
        result.message = actions_.screen().pickPicture(arg);
        break;
    case LineCommand::View:
        if (rest.empty())
            result.message = actions_.lists().tapPostBody();
        else if (auto n = ConsoleActions::number(rest))
            result.message = actions_.lists().tapPostBody(*n);
        else
            return need("N");
        break;
    case LineCommand::Next:
    case LineCommand::Previous:
        result.message = actions_.lists().turnPage(command == LineCommand::Next ? 1 : -1);
        break;
    case LineCommand::Browser:
        result.message = actions_.screen().openPageInBrowser();
        break;
    case LineCommand::Refresh:
        result.message = actions_.lists().refresh();
        break;
    case LineCommand::Delete:
        if (rest.empty())
            result.message = actions_.lists().deleteRow();
        else if (auto n = ConsoleActions::number(rest))
            result.message = actions_.lists().deleteRow(*n);
        else
            return need("N");
        break;
    case LineCommand::Url:
        if (rest.empty())
            return need("ADDRESS");
        result.message = actions_.screen().openURL(arg);
        break;
    case LineCommand::Link: {
        auto n = ConsoleActions::number(rest);
        if (!n)
            return need("N");
        result.message = actions_.lists().followLink(*n);
        break;
    }
    case LineCommand::Cancel:
        result.message = actions_.screen().cancel();
        break;
    case LineCommand::Wait:
        // A bare wait waits 0 seconds; "wait 2.5" waits 2.5; "wait x" asks for SECONDS.
        if (rest.empty()) {
            result.wait = 0;
        } else if (auto s = seconds(rest)) {
            result.wait = *s;
        } else {
            return need("SECONDS");
        }
        break;
    case LineCommand::Help:
        result.message = CommandTable::help();
        break;
    case LineCommand::Quit:
        // Quitting draws nothing more.
        result.quit = true;
        result.draws = false;
        break;
    }
    return result;
}

}
