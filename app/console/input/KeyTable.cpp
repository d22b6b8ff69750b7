/*
 * Holds the one table of key bindings and answers every question about it: which row a key takes
 * in a mode, how a command's keys are spelled, and the README's Markdown. Each row joins a group,
 * a command, the keys it matches, help text, a key-line label with its rank, and an "alone" flag.
 * A mode looks keys up in its groups in order, and within a group in table order, so the first row
 * that matches wins. Rows without names belong to the named row above them, both in the help and
 * in the key line.
 */
#include "console/input/KeyTable.h"

#include <algorithm>

namespace console {

namespace {

using Code = Key::Code;
using Group = KeyTable::Group;
using Kind = KeyTable::Match::Kind;
using Match = KeyTable::Match;
using C = KeyCommand;

// Builders for exact matches: a character, a control letter, or a named key code.
Match ch(char32_t c) { return { Kind::Exact, Key::character(c) }; }
Match ctrl(char letter) { return { Kind::Exact, Key::control(letter) }; }
Match code(Code c) { return { Kind::Exact, Key::of(c) }; }
// Wildcard matches leave the key default-built; matches() ignores the key for these kinds.
const Match printable { Kind::Printable, {} };
const Match digit { Kind::Digit, {} };
const Match tabKey { Kind::Tab, {} };

}

// Exact compares whole keys with ==; the other kinds ask the key itself whether it is printable, a
// digit, or one of the tab keys.
bool KeyTable::Match::matches(const Key& other) const
{
    switch (kind) {
    case Kind::Exact:
        return key == other;
    case Kind::Printable:
        return other.isPrintable();
    case Kind::Digit:
        return other.isDigit();
    case Kind::Tab:
        // tab() gives the tab a key chooses, and 0 for a key that chooses none.
        return other.tab() > 0;
    }
    // Reached only for a kind value outside the enum, which then matches nothing.
    return false;
}

// Built once, on the first call, as a function-local static, so the Row pointers that find, rowOf
// and shownWith return stay valid for the whole run. Order counts: within a group the first
// matching row wins, and a nameless row must follow the named row it is shown with.
const std::vector<KeyTable::Row>& KeyTable::rows()
{
    // clang-format off
    static const std::vector<Row> table {
        // Typing: a text input has the keyboard.
        { Group::Typing, C::Type, { printable }, "any key that types",
            "text, whatever it does elsewhere; so is a paste, and what is typed on fast behind Esc (the text takes it back)", "", 0, false },
        { Group::Typing, C::LeaveText, { code(Code::Escape) }, "Esc",
            "leave the text; the keys are commands again once you pause", "leaves", 1, false },
        { Group::Typing, C::Return, { code(Code::Enter) }, "Enter", "the field's return key (a new line in a text)", "", 0, false },
        { Group::Typing, C::NextText, { code(Code::Tab) }, "Tab, Shift-Tab", "the next or previous text of the screen", "texts", 8, false },
        { Group::Typing, C::PreviousText, { code(Code::BackTab) }, "", "", "", 0, false },
        { Group::Typing, C::MoveInText,
            { code(Code::Left), code(Code::Right), code(Code::Up), code(Code::Down), code(Code::Home), code(Code::End), ctrl('A'),
                ctrl('E'), ctrl('B'), ctrl('F') },
            "Left, Right, Up, Down, Home, End, Ctrl-A, Ctrl-E, Ctrl-B, Ctrl-F",
            "move in the text, to the line's start and end, a character back and forward", "", 0, false },
        { Group::Typing, C::EraseInText,
            { code(Code::Backspace), code(Code::Delete), ctrl('D'), ctrl('U'), ctrl('K'), ctrl('W') },
            "Backspace, Delete, Ctrl-D, Ctrl-U, Ctrl-K, Ctrl-W",
            "erase before or under the caret (Ctrl-D under it), to the line's start or end, the word before", "", 0, false },
        { Group::Typing, C::EditText, { ctrl('X') }, "Ctrl-X", "write the text in your editor (a text of several lines opens it by itself)",
            "editor", 9, false },
        { Group::Typing, C::TypingTab, { tabKey }, "F1 to F10, Alt-1 to Alt-0",
            "choose that tab: only on its own, never amid typing (there Alt-1 is Esc and 1 typed fast: the 1 is text)", "", 0, true },
        { Group::Typing, C::TypingQuit, { ctrl('C') }, "Ctrl-C", "quit; amid typing, or with text not sent, it asks first", "", 0, false },

        // Moving about, in lists and pages.
        { Group::Moving, C::Down, { ch('j'), code(Code::Down) }, "j, Down / k, Up",
            "the next / previous row; in a page, or a row longer than the screen, the next / previous line", "move", 10, false },
        { Group::Moving, C::Up, { ch('k'), code(Code::Up) }, "", "", "", 0, false },
        { Group::Moving, C::PageDown, { ch(' '), code(Code::PageDown) }, "Space, PgDn / b, PgUp",
            "a screen down / up, as a pager turns it; the cursor to the first row that starts on it", "screen", 30, false },
        { Group::Moving, C::PageUp, { ch('b'), code(Code::PageUp) }, "", "", "", 0, false },
        { Group::Moving, C::Top, { ch('g'), code(Code::Home) }, "g, Home / G, End", "the first row, the page's top / the last row, its end", "",
            0, false },
        { Group::Moving, C::Bottom, { ch('G'), code(Code::End) }, "", "", "", 0, false },
        { Group::Moving, C::OpenNumber, { digit }, "1 to 9, 0",
            "open the row with that number (without rows, the link); where more digits could follow, type them, then Enter",
            "row", 12, false },
        { Group::Moving, C::Back, { ch('h'), code(Code::Left), code(Code::Backspace) }, "h, Left, Backspace", "back", "back", 13, false },
        { Group::Moving, C::ChooseTab, { tabKey }, "F1 to F10, Alt-1 to Alt-0",
            "choose that tab; the tab showing goes back to its first screen only when asked twice", "tab", 25, false },
        { Group::Moving, C::Send, { ch('s') }, "s",
            "send the message being written: s on its own asks, and y on its own sends once you pause; typing on goes back into the text, the s and y with it",
            "Send", 20, true },
        { Group::Moving, C::LeftBarButton, { ch('[') }, "[ and ]",
            "the left and right buttons of the navigation bar (never Send or Cancel)", "", 32, false },
        { Group::Moving, C::RightBarButton, { ch(']') }, "", "", "", 33, false },
        { Group::Moving, C::NextField, { code(Code::Tab) }, "Tab, Shift-Tab",
            "mark the next or previous field, then the buttons; a text takes the keyboard, nothing else changes", "fields", 35,
            false },
        { Group::Moving, C::PreviousField, { code(Code::BackTab) }, "", "", "", 0, false },
        { Group::Moving, C::Close, { code(Code::Escape) }, "Esc", "close the pop-over or form on top (its Cancel button)", "close", 34,
            false },
        { Group::Moving, C::Leave, { ch('q') }, "q", "leave the screen on top; on a first screen, quit", "leave", 40, false },
        { Group::Moving, C::Quit, { ch('Q'), ctrl('C') }, "Q, Ctrl-C", "quit at once; with text not sent yet, asked first", "", 0, false },
        { Group::Moving, C::EditField, { ch('e') }, "e", "write the marked text field (or the row's) in your editor", "", 0, false },
        { Group::Moving, C::CommandLine, { ch(':') }, ":", "type a command (the line-mode commands)", "command", 38, false },
        { Group::Moving, C::GoToAddress, { ch('u') }, "u", "go to an address (:url)", "", 0, false },
        { Group::Moving, C::FollowLink, { ch('L') }, "L", "follow a numbered link (:link)", "link", 17, false },
        { Group::Moving, C::NextPage, { ch('n') }, "n, p",
            "the next or previous page, read from its top; on a list that grows, n loads more (the cursor on the first row loaded)",
            "page", 15, false },
        { Group::Moving, C::PreviousPage, { ch('p') }, "", "", "", 0, false },
        { Group::Moving, C::ShowHelp, { ch('?') }, "?", "every key and command", "", 0, false },
        { Group::Moving, C::Redraw, { ctrl('L') }, "Ctrl-L, Ctrl-Z", "draw the screen again; stop the program (fg brings it back)", "", 0,
            false },

        // Lists.
        { Group::List, C::Open, { code(Code::Enter), ch('l'), ch('o'), code(Code::Right) }, "Enter, l, o, Right",
            "open the row under the cursor (a row of one button presses it)", "open", 11, false },
        { Group::List, C::Delete, { ch('d') }, "d",
            "swipe the row under the cursor: it says what would go, and a second d, on its own, deletes it", "", 0, false },
        { Group::List, C::ViewPost, { ch('v') }, "v", "the post under the cursor on its own", "", 0, false },
        { Group::List, C::Refresh, { ch('r') }, "r", "pull the list down to refresh it", "refresh", 36, false },

        // Pages of text.
        { Group::Page, C::Browser, { ch('w') }, "w", "hand the web page shown to your browser", "browser", 16, false },

        // A marked field.
        { Group::Field, C::Activate, { code(Code::Enter), ch(' ') }, "Enter, Space",
            "flip the marked switch, take the next choice, press the marked button; a text takes the keyboard again (Space typed into it)",
            "", 2, false },
        { Group::Field, C::PreviousChoice, { code(Code::Left) }, "Left, Right", "the previous or next choice of a marked choice",
            "choose", 3, false },
        { Group::Field, C::NextChoice, { code(Code::Right) }, "", "", "", 0, false },
        { Group::Field, C::LetGo, { code(Code::Escape) }, "Esc",
            "let go of the mark; on a text left with Esc, close the form (its Cancel button)", "", 4, false },

        // Questions.
        { Group::Question, C::PressButton, { digit }, "1 to 9, 0",
            "press that button (0 the tenth; on a chooser, a sheet of its own controls: its field with that number): only on its own",
            "press a button", 1,
            true },
        { Group::Question, C::SameKeyAgain, { tabKey, ctrl('C') }, "F1 to F10, Alt-1 to Alt-0, Ctrl-C",
            "the key that asked, again: yes to its question (F2 again goes back to the tab's first screen, Ctrl-C again quits): only on its own",
            "", 0, true },
        { Group::Question, C::Yes, { ch('y') }, "y",
            "yes to a question in the status line, where no text has the keyboard: only on its own", "", 0, true },
        { Group::Question, C::Keep, { code(Code::Enter), code(Code::Escape), ch('n') }, "Enter, Esc, n",
            "keep what is there: the alert's cancel button, or the only button of one (an error's OK), a menu's Cancel, else it closes; "
            "a question in the status line goes; on a chooser Enter presses the control marked, else its Done, and Esc its Cancel",
            "", 2, true },
        { Group::Question, C::QuestionField, { code(Code::Tab), code(Code::BackTab) }, "Tab, Shift-Tab",
            "the alert's text field; on a chooser, mark its next or previous control", "its field", 5, false },
        { Group::Question, C::QuestionChoice, { code(Code::Left), code(Code::Right), code(Code::Up), code(Code::Down) },
            "Left, Right, Up, Down", "on a chooser, the previous or next choice of its wheel", "choose", 3, false },

        // The help.
        { Group::Help, C::HelpDown, { ch('j'), code(Code::Down), code(Code::Enter) }, "j, Down, Enter / k, Up",
            "scroll the help a line down / up", "", 0, false },
        { Group::Help, C::HelpUp, { ch('k'), code(Code::Up) }, "", "", "", 0, false },
        { Group::Help, C::HelpPageDown, { ch(' '), code(Code::PageDown) }, "Space, PgDn / b, PgUp", "a screen down / up", "", 0, false },
        { Group::Help, C::HelpPageUp, { ch('b'), code(Code::PageUp) }, "", "", "", 0, false },
        { Group::Help, C::HelpTop, { ch('g'), code(Code::Home) }, "g, Home / G, End", "the help's top / end", "", 0, false },
        { Group::Help, C::HelpBottom, { ch('G'), code(Code::End) }, "", "", "", 0, false },
        { Group::Help, C::CloseHelp, { ch('q'), code(Code::Escape), ch('h'), ch('?'), code(Code::Left), code(Code::Backspace) },
            "q, Esc, h, ?, Left, Backspace", "close the help", "close the help", 1, false },
        { Group::Help, C::HelpQuit, { ch('Q') }, "Q", "quit", "", 0, false },

        // The command line.
        { Group::CommandLine, C::RunCommand, { code(Code::Enter) }, "Enter", "run the command typed", "runs it", 1, false },
        { Group::CommandLine, C::CancelCommand, { code(Code::Escape), ctrl('G') }, "Esc, Ctrl-G", "cancel it (an Esc amid typing keeps it: Esc on its own cancels)",
            "cancels", 2, false },
        { Group::CommandLine, C::EraseCommand, { code(Code::Backspace), ctrl('U'), ctrl('W') }, "Backspace, Ctrl-U, Ctrl-W",
            "erase the character, the line, the word before; Backspace on an empty line closes it, on its own", "", 0,
            false },
    };
    // clang-format on
    return table;
}

// Group order is the precedence of the lookup. A mode whose value is outside the enum gets no
// groups, so find returns null for every key in it.
std::vector<KeyTable::Group> KeyTable::groupsOf(KeyMode mode)
{
    switch (mode) {
    case KeyMode::Typing:
        return { Group::Typing };
    case KeyMode::List:
        return { Group::List, Group::Moving };
    case KeyMode::Page:
        return { Group::Page, Group::Moving };
    case KeyMode::Field:
        // A marked field falls back to the list's keys and then to the moving keys. Enter
        // therefore gives Activate, not Open, and Left gives PreviousChoice, not Back, while j
        // still reaches Down.
        return { Group::Field, Group::List, Group::Moving };
    case KeyMode::Question:
        return { Group::Question };
    case KeyMode::Help:
        return { Group::Help };
    case KeyMode::CommandLine:
        return { Group::CommandLine };
    }
    return {};
}

const char* KeyTable::titleOf(Group group)
{
    switch (group) {
    case Group::Typing:
        return "Typing (a text has the keyboard)";
    case Group::Moving:
        return "Moving about (lists and pages)";
    case Group::List:
        return "In a list";
    case Group::Page:
        return "In a page of text";
    case Group::Field:
        return "On a marked field (after Tab, or a text left with Esc)";
    case Group::Question:
        return "A question (an alert, a menu, or one in the status line)";
    case Group::Help:
        return "The help";
    case Group::CommandLine:
        return "The command line (:)";
    }
    return "";
}

// Loops over groups first and rows second, so an earlier group beats an earlier row. The cost is
// the number of the mode's groups times the number of rows. The result points into the static
// table.
const KeyTable::Row* KeyTable::find(KeyMode mode, const Key& key)
{
    for (const Group group : groupsOf(mode))
        for (const auto& row : rows())
            if (row.group == group && std::any_of(row.keys.begin(), row.keys.end(), [&](const Match& m) { return m.matches(key); }))
                return &row;
    return nullptr;
}

namespace {

// Spells one match for the help and the key line. A wildcard is named by its whole range.
// Printable gives an empty name, so the key line shows no key for it.
std::string nameOf(const Match& match)
{
    switch (match.kind) {
    case Kind::Exact:
        return match.key.name();
    case Kind::Printable:
        return {};
    case Kind::Digit:
        // Nine digits: numberKeys(9) yields "1-" and the name of 9.
        return KeyTable::numberKeys(9);
    case Kind::Tab:
        // Ten tabs: the name of function key 1, a dash, and that of function key 10.
        return KeyTable::tabKeys(10);
    }
    return {};
}

}

// A linear search that returns the first row carrying the command, or null.
const KeyTable::Row* KeyTable::rowOf(KeyCommand command)
{
    for (const auto& row : rows())
        if (row.command == command)
            return &row;
    return nullptr;
}

// An unknown command gives an empty string. Otherwise the row's keys are spelled in table order.
std::string KeyTable::keysOf(KeyCommand command, int count, const char* separator)
{
    const Row* row = rowOf(command);
    if (!row)
        return {};
    std::string out;
    // count <= 0 takes every key. For Keep, whose keys are Enter, Esc and n, count 2 gives the
    // names of Enter and Esc joined by the separator.
    for (std::size_t i = 0; i < row->keys.size() && (count <= 0 || static_cast<int>(i) < count); ++i)
        out += (i > 0 ? separator : "") + nameOf(row->keys[i]);
    return out;
}

// A key belongs to the row in this mode only if find sends it back to this very row. For Open in
// Field mode, Enter is skipped because find gives Activate; l is not bound by Field, so List's
// Open takes it and its name is returned. Wildcard matches are never returned, so rows such as
// OpenNumber give "".
std::string KeyTable::keyIn(KeyMode mode, KeyCommand command)
{
    const Row* row = rowOf(command);
    if (!row)
        return {};
    for (const auto& match : row->keys)
        if (match.kind == Kind::Exact && find(mode, match.key) == row)
            return match.key.name();
    return {};
}

// count <= 1 gives "1" alone. Otherwise the range ends at count's digit, and from 10 upward at 0,
// the tenth digit key.
std::string KeyTable::numberKeys(int count)
{
    if (count <= 1)
        return "1";
    // count 5 ends on '0' + 5, the character 5. count 12 ends on 0, the same as count 10.
    return "1-" + Key::character(count >= 10 ? U'0' : static_cast<char32_t>('0' + count)).name();
}

// Capped at ten function keys: count 14 spells the same range as count 10.
std::string KeyTable::tabKeys(int count)
{
    if (count <= 1)
        return Key::function(1).name();
    return Key::function(1).name() + "-" + Key::function(std::min(count, 10)).name();
}

// The named row plus every nameless row that directly follows it in the same group. The first row
// is always taken, even if it has no name itself.
std::vector<const KeyTable::Row*> KeyTable::shownWith(const Row& row)
{
    std::vector<const Row*> out;
    const auto& table = rows();
    // The row's index comes from pointer arithmetic on the table's storage, so `row` must be an
    // element of rows(), not a copy.
    for (auto at = table.begin() + (&row - table.data()); at != table.end(); ++at) {
        // For Down, the next row Up has empty names and the same group, so it joins. PageDown has
        // names, so the result is Down and Up.
        if (!out.empty() && (*at->names != '\0' || at->group != row.group))
            break;
        out.push_back(&*at);
    }
    return out;
}

// Takes the first key of each shown row, joined by "/", then the label. Down plus Up gives j and k
// with the label "move", as in "j/k move".
std::string KeyTable::labelOf(const Row& row)
{
    std::string keys;
    for (const Row* shown : shownWith(row))
        if (!shown->keys.empty())
            keys += (keys.empty() ? "" : "/") + nameOf(shown->keys.front());
    // With no key names (a first key that is Printable names nothing), the label stands alone.
    // With an empty label only the keys remain, with no trailing space.
    if (keys.empty() || *row.label == '\0')
        return keys + row.label;
    return keys + " " + row.label;
}

// Nameless rows are skipped, since the named row above them lists their keys too. A header row is
// written whenever the group changes, in table order.
std::string KeyTable::markdown()
{
    // One table, each group headed by a row of its own.
    std::string out = "| key | does |\n| --- | --- |\n";
    // Needed because `shown` starts as Group{}, the value of Typing. Without this flag the first
    // Typing rows would get no header.
    bool first = true;
    Group shown {};
    for (const auto& row : rows()) {
        if (*row.names == '\0')
            continue;
        if (first || row.group != shown) {
            out += std::string("| **") + titleOf(row.group) + "** | |\n";
            shown = row.group;
            first = false;
        }
        out += std::string("| ") + row.names + " | " + row.does + " |\n";
    }
    return out;
}

}
