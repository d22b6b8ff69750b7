/*
 * Holds the single table of line commands, with their words, argument forms and descriptions.
 * Lookup by word, each command's first word, usage strings, the wrapped help text and a Markdown
 * table are all derived from it. Every function reads the same static rows(), built on the first
 * call, so a row added there reaches lookup, help and the table alike.
 */
#include "console/input/CommandTable.h"

#include "console/text/Lines.h"

#include <algorithm>

namespace console {

namespace {

using C = LineCommand;

// Where what a command does starts in the help's plain text.
constexpr int kDoesColumn = 22;

std::string escapedForTable(std::string text)
{
    // Each '|' gets a backslash so Markdown does not split the cell there; the search resumes two
    // past the insertion, beyond the escaped bar. "N|TITLE" becomes "N\|TITLE".
    for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
        text.insert(at, "\\");
    return text;
}

}

const std::vector<CommandTable::Row>& CommandTable::rows()
{
    // A short form is never a letter that means something else as a key
    // (b turns a page up, p a page back, l opens a row): typed on the ':'
    // line it would do what the key does not.
    // clang-format off
    static const std::vector<Row> table {
        { C::OpenNumber, {}, "N", "open row N" },
        { C::Open, { "open", "o" }, "[N]", "open the row under the cursor, or row N" },
        { C::Up, { "up", "k" }, "[N]", "move the cursor up a row, or N rows" },
        { C::Down, { "down", "j" }, "[N]", "move the cursor down a row, or N rows" },
        { C::Row, { "row" }, "N", "move the cursor to row N" },
        { C::Back, { "back" }, "", "the back button" },
        { C::Tab, { "tab", "t" }, "N|TITLE", "choose a tab of the tab bar" },
        { C::Press, { "press" }, "N|TITLE",
            "a button of the alert or menu on top (by number or title), else a bar button, button, segment or page by its title" },
        { C::Left, { "left" }, "", "the left button of the navigation bar" },
        { C::Right, { "right" }, "", "the right button of the navigation bar" },
        { C::Field, { "field", "f" }, "N [TEXT]",
            "give field fN the keyboard; with TEXT, replace its text (or choose that segment, page or row; switches flip)" },
        { C::Type, { "type" }, "TEXT", "type into the field with the keyboard" },
        { C::Edit, { "edit" }, "[N]", "write field N (or the one with the keyboard) in your editor (VISUAL, else EDITOR)" },
        { C::Erase, { "erase" }, "", "the delete key" },
        { C::Return, { "return", "enter" }, "", "the return key" },
        { C::Leave, { "leave" }, "", "put the keyboard away" },
        { C::Send, { "send" }, "", "send the message being written" },
        { C::Refresh, { "refresh", "r" }, "", "pull the list down to reload it" },
        { C::Delete, { "delete", "del" }, "[N]", "swipe the row under the cursor (or row N); delete again deletes it" },
        { C::View, { "view", "v" }, "[N]", "tap the text of the post under the cursor (or in row N): the post on its own" },
        { C::Next, { "next" }, "", "the list's next page, read from its top" },
        { C::Previous, { "previous", "prev" }, "", "the list's previous page, read from its top" },
        { C::Browser, { "browser" }, "", "hand the web page shown to your browser" },
        { C::Url, { "url", "go" }, "ADDRESS", "open an address (lk:// routes and web pages)" },
        { C::Link, { "link" }, "N", "follow link N" },
        { C::Picture, { "picture" }, "PATH", "in the picture picker: take the picture in that file (a JPEG, PNG or GIF)" },
        { C::Cancel, { "cancel", "esc" }, "", "cancel the alert, menu or pop-over on top" },
        { C::Wait, { "wait" }, "[SECONDS]", "let the program run (until it is idle)" },
        { C::Help, { "help", "?" }, "", "these commands; on the full screen, every key too" },
        { C::Quit, { "quit", "q", "exit" }, "", "end the program; with text not sent, at a terminal, it asks first" },
    };
    // clang-format on
    return table;
}

const CommandTable::Row* CommandTable::find(std::string_view word)
{
    // Exact, case-sensitive match, and the first row listing the word wins; OpenNumber lists no
    // words and is never found.
    for (const auto& row : rows())
        if (std::any_of(row.words.begin(), row.words.end(), [&](const char* w) { return word == w; }))
            return &row;
    return nullptr;
}

const char* CommandTable::nameOf(LineCommand command)
{
    // A command with no words, as OpenNumber, answers "".
    for (const auto& row : rows())
        if (row.command == command && !row.words.empty())
            return row.words.front();
    return "";
}

std::string CommandTable::usage(const Row& row)
{
    // A wordless row shows only its arguments ("N"); otherwise first word, arguments, then short
    // forms: "open [N] (o)", "quit (q, exit)".
    if (row.words.empty())
        return row.arguments;
    std::string out = row.words.front();
    if (*row.arguments != '\0')
        out += std::string(" ") + row.arguments;
    if (row.words.size() > 1) {
        out += " (";
        for (std::size_t i = 1; i < row.words.size(); ++i)
            out += std::string(i > 1 ? ", " : "") + row.words[i];
        out += ")";
    }
    return out;
}

std::string CommandTable::help(int width)
{
    std::string out = "Commands (by the numbers the frame shows; short forms in parentheses):\n";
    for (const auto& row : rows()) {
        std::string line = "  " + usage(row);
        // Too wide for the column: what it does goes on the next line.
        if (TextLine::columns(line) >= kDoesColumn) {
            out += line + "\n";
            line.clear();
        }
        // Padding counts columns, not bytes: the extra bytes of wide characters are added to the
        // size, so "  open [N] (o)" (14 columns) gets 8 spaces.
        line.resize(static_cast<std::size_t>(kDoesColumn) + line.size() - static_cast<std::size_t>(TextLine::columns(line)), ' ');
        std::vector<std::string> does;
        // Descriptions wrap only when width leaves over 20 columns past the column (width above
        // 42); otherwise each stays one line.
        if (width > kDoesColumn + 20)
            for (const auto& part : lines::wrapped(row.does, width - kDoesColumn))
                does.push_back(part.plain());
        else
            does.emplace_back(row.does);
        for (std::size_t i = 0; i < does.size(); ++i)
            out += (i == 0 ? line : std::string(kDoesColumn, ' ')) + does[i] + "\n";
    }
    return out;
}

std::string CommandTable::markdown()
{
    std::string out = "| command | short | does |\n| --- | --- | --- |\n";
    for (const auto& row : rows()) {
        std::string command = row.words.empty() ? std::string(row.arguments)
                                                : std::string(row.words.front()) + (*row.arguments ? std::string(" ") + row.arguments : "");
        std::string shorts;
        for (std::size_t i = 1; i < row.words.size(); ++i)
            shorts += std::string(i > 1 ? ", " : "") + "`" + row.words[i] + "`";
        // The Tab row comes out as "| `tab N\|TITLE` | `t` | choose a tab of the tab bar |", short
        // forms each in backticks.
        out += "| `" + escapedForTable(command) + "` | " + shorts + " | " + row.does + " |\n";
    }
    return out;
}

}
