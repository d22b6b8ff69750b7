#pragma once

#include "console/input/Key.h"

#include <string>
#include <vector>

namespace console {

// The kinds of place the keyboard can be in, each with its own keys.
enum class KeyMode {
    // A text input has the keyboard.
    Typing,
    // A list of rows.
    List,
    // A page of text without rows (a web page, a post on its own).
    Page,
    // A field or button marked with Tab (or a text left with Esc).
    Field,
    // An alert or menu on top, or a question in the status line.
    Question,
    // The help screen.
    Help,
    // The command line under ":".
    CommandLine,
};

// What a key does, whatever mode class carries it out.
enum class KeyCommand {
    // Typing
    Type, LeaveText, Return, NextText, PreviousText, MoveInText, EraseInText, EditText, TypingTab, TypingQuit,
    // Moving about, in lists and pages
    Down, Up, PageDown, PageUp, Top, Bottom, Back, OpenNumber, NextField, PreviousField, ChooseTab, LeftBarButton,
    RightBarButton, Send, Close, Leave, Quit, CommandLine, GoToAddress, FollowLink, EditField, ShowHelp, Redraw,
    // Lists
    Open, Delete, ViewPost, NextPage, PreviousPage, Refresh,
    // Pages
    Browser,
    // A marked field
    Activate, PreviousChoice, NextChoice, LetGo,
    // Questions
    PressButton, Yes, SameKeyAgain, Keep, QuestionField, QuestionChoice,
    // The help
    HelpDown, HelpUp, HelpPageDown, HelpPageUp, HelpTop, HelpBottom, CloseHelp, HelpQuit,
    // The command line
    RunCommand, CancelCommand, EraseCommand,
};

// The one table of keys: which key does what in which mode, how the help
// and the README name it, and what the key line says of it. Dispatch, the
// key line, the help screen (?) and the README's keys section all read it,
// so that none of them can say what another does not do.
class KeyTable {
public:
    // The parts of the table, in the order the help shows them.
    enum class Group { Typing, Moving, List, Page, Field, Question, Help, CommandLine };

    // Which keys a row takes.
    struct Match {
        enum class Kind { Exact, Printable, Digit, Tab };
        Kind kind = Kind::Exact;
        Key key;
        bool matches(const Key& other) const;
    };

    struct Row {
        Group group;
        KeyCommand command;
        std::vector<Match> keys;
        // For the help and the README: every key the row takes (a row
        // without names is shown with the row above it, which names its
        // keys too), and what it does.
        const char* names;
        const char* does;
        // What the key line says of it behind its keys where the screen
        // offers it ("" never there, or said by its mode), and how soon
        // (lower first).
        const char* label;
        int rank;
        // Irreversible (send, delete, throw away, quit): acts only on a key
        // pressed on its own, after a pause, never amid other keys.
        bool alone;
    };

    static const std::vector<Row>& rows();
    // The groups a mode looks keys up in, first match wins.
    static std::vector<Group> groupsOf(KeyMode mode);
    static const char* titleOf(Group group);
    // The row the key takes in `mode`, or null.
    static const Row* find(KeyMode mode, const Key& key);
    // The row of `command`.
    static const Row* rowOf(KeyCommand command);

    // The table as a Markdown table, for the README's keys section.
    static std::string markdown();

    // How the key line and the hints spell keys, from the rows that bind
    // them: a row's first `count` keys (0: all) joined by `separator`
    // ("j", "Enter/Esc", "1-9", "F1-F10").
    static std::string keysOf(KeyCommand command, int count = 1, const char* separator = "/");
    // The first of the row's keys that `mode` gives it, not another row.
    static std::string keyIn(KeyMode mode, KeyCommand command);
    // The digits that choose one of `count` things ("1", "1-5", "1-0"), and
    // the keys of `count` tabs ("F1", "F1-F4").
    static std::string numberKeys(int count);
    static std::string tabKeys(int count);
    // What the key line says of a row: its first key and those of the rows
    // shown with it, then its label ("j/k move").
    static std::string labelOf(const Row& row);
    // A row and the rows without names below it, shown with it.
    static std::vector<const Row*> shownWith(const Row& row);
};

}
