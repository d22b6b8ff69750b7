#include "console/input/CommandInterpreter.h"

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

const char* CommandInterpreter::help()
{
    return "Commands (rows, fields and links by the numbers the frame shows):\n"
           "  N                  open row N\n"
           "  open [N]           open the row under the cursor, or row N\n"
           "  up [N], down [N]   move the cursor; row N moves it to row N\n"
           "  back               the back button\n"
           "  tab N|TITLE        choose a tab of the tab bar\n"
           "  press N|TITLE      a button of the alert or menu on top (by number or title),\n"
           "                     else a bar button, button, segment or page by its title\n"
           "  left, right        the left or right button of the navigation bar\n"
           "  field N [TEXT]     give field fN the keyboard; with TEXT, replace its text\n"
           "                     (or choose that segment, page or row; switches flip)\n"
           "  type TEXT          type into the field with the keyboard\n"
           "  edit [N]           write field N (or the one with the keyboard) in your\n"
           "                     editor (VISUAL, else EDITOR)\n"
           "  erase, return      the delete and return keys; leave: put the keyboard away\n"
           "  send               send the message being written\n"
           "  picture PATH       in the picture picker: take the picture in that file\n"
           "                     (a JPEG, PNG or GIF)\n"
           "  refresh            pull the list down to reload it\n"
           "  delete [N]         swipe the row under the cursor (or row N); delete again\n"
           "                     deletes it\n"
           "  view [N]           tap the text of the post under the cursor (or in row N):\n"
           "                     the post on its own\n"
           "  next, previous     the list's next or previous page, read from its top\n"
           "  browser            hand the web page shown to your browser\n"
           "  url ADDRESS        open an address (lk:// routes and web pages)\n"
           "  link N             follow link N\n"
           "  cancel             cancel the alert, menu or pop-over on top\n"
           "  wait [SECONDS]     let the program run (until it is idle)\n"
           "  help, quit\n";
}

std::string CommandInterpreter::echo(std::string_view raw) const
{
    std::string line(raw);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    const std::string_view view = kit::trim(line, kLineBlanks);
    const auto space = view.find_first_of(" \t");
    const std::string_view word = view.substr(0, space);
    if (space == std::string_view::npos)
        return line;
    std::string_view rest = view.substr(space + 1);
    auto mask = [](std::string_view secret) { return std::string(static_cast<std::size_t>(TextLine::columns(secret)), '*'); };
    if (word == "type" && actions_.fields().isSecureField(0))
        return std::string(word) + " " + mask(rest);
    if (word == "field" || word == "f") {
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
    if (line.empty() || line.front() == '#') {
        result.draws = false;
        return result;
    }
    const auto space = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : kit::trim(line.substr(space + 1), kLineBlanks);
    const std::string arg(rest);

    auto need = [&](const char* what) {
        result.message = std::string("say which ") + what + ": " + std::string(word) + " " + what;
        return result;
    };

    // A question waits for the same command only.
    if (word != "delete" && word != "del")
        actions_.lists().forgetPending();

    if (auto n = ConsoleActions::number(word); n && rest.empty()) {
        result.message = actions_.lists().openRow(*n);
    } else if (word == "open" || word == "o") {
        if (rest.empty())
            result.message = actions_.lists().openRow();
        else if (auto n = ConsoleActions::number(rest))
            result.message = actions_.lists().openRow(*n);
        else
            return need("N");
    } else if (word == "up" || word == "k" || word == "down" || word == "j") {
        int by = 1;
        if (!rest.empty()) {
            auto n = ConsoleActions::number(rest);
            if (!n)
                return need("N");
            by = *n;
        }
        result.message = actions_.lists().moveCursor(word == "up" || word == "k" ? -by : by);
    } else if (word == "row") {
        auto n = ConsoleActions::number(rest);
        if (!n)
            return need("N");
        result.message = actions_.lists().moveCursorTo(*n);
    } else if (word == "back" || word == "b") {
        result.message = actions_.screen().back();
    } else if (word == "tab" || word == "t") {
        if (rest.empty())
            return need("TAB");
        result.message = actions_.screen().chooseTab(arg);
    } else if (word == "press" || word == "p") {
        if (rest.empty())
            return need("BUTTON");
        result.message = actions_.screen().press(arg);
    } else if (word == "left" || word == "right") {
        result.message = actions_.screen().pressBarButton(word == "left");
    } else if (word == "field" || word == "f") {
        const auto gap = rest.find_first_of(" \t");
        auto n = ConsoleActions::number(rest.substr(0, gap));
        if (!n)
            return need("N");
        std::optional<std::string> value;
        if (gap != std::string_view::npos)
            value = std::string(kit::trim(rest.substr(gap + 1), kLineBlanks));
        result.message = actions_.fields().field(*n, value);
    } else if (word == "type") {
        // Everything after one blank, blanks inside and at the end kept.
        std::string_view text = raw.substr(raw.find("type") + 4);
        if (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        result.message = actions_.text().type(std::string(text));
    } else if (word == "edit") {
        std::shared_ptr<kit::View> field;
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
        if (!field)
            return need("N");
        if (!runEditor_) {
            result.message = "no editor here";
            return result;
        }
        result.message = actions_.text().editField(field, [this](const std::string& text) { return ExternalEditor::edit(text, runEditor_); });
    } else if (word == "erase") {
        result.message = actions_.text().erase();
    } else if (word == "return" || word == "enter") {
        result.message = actions_.text().pressReturn();
    } else if (word == "leave") {
        result.message = actions_.text().leaveField();
    } else if (word == "send") {
        result.message = actions_.screen().send();
    } else if (word == "picture") {
        if (rest.empty())
            return need("PATH");
        result.message = actions_.screen().pickPicture(arg);
    } else if (word == "view" || word == "v") {
        if (rest.empty())
            result.message = actions_.lists().tapPostBody();
        else if (auto n = ConsoleActions::number(rest))
            result.message = actions_.lists().tapPostBody(*n);
        else
            return need("N");
    } else if (word == "next" || word == "previous" || word == "prev") {
        result.message = actions_.lists().turnPage(word == "next" ? 1 : -1);
    } else if (word == "browser") {
        result.message = actions_.screen().openPageInBrowser();
    } else if (word == "refresh" || word == "r") {
        result.message = actions_.lists().refresh();
    } else if (word == "delete" || word == "del") {
        if (rest.empty())
            result.message = actions_.lists().deleteRow();
        else if (auto n = ConsoleActions::number(rest))
            result.message = actions_.lists().deleteRow(*n);
        else
            return need("N");
    } else if (word == "url" || word == "go") {
        if (rest.empty())
            return need("ADDRESS");
        result.message = actions_.screen().openURL(arg);
    } else if (word == "link" || word == "l") {
        auto n = ConsoleActions::number(rest);
        if (!n)
            return need("N");
        result.message = actions_.lists().followLink(*n);
    } else if (word == "cancel" || word == "esc") {
        result.message = actions_.screen().cancel();
    } else if (word == "wait") {
        if (rest.empty()) {
            result.wait = 0;
        } else if (auto s = seconds(rest)) {
            result.wait = *s;
        } else {
            return need("SECONDS");
        }
    } else if (word == "help" || word == "?") {
        result.message = help();
    } else if (word == "quit" || word == "q" || word == "exit") {
        result.quit = true;
        result.draws = false;
    } else {
        result.message = "unknown command: " + std::string(word) + " (try: help)";
    }
    return result;
}

}
