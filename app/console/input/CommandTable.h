#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console {

// What a command line asks for, whichever of its words was typed.
enum class LineCommand {
    OpenNumber, Open, Up, Down, Row, Back, Tab, Press, Left, Right, Field, Type, Edit, Erase, Return, Leave, Send, Refresh,
    Delete, View, Next, Previous, Browser, Url, Link, Picture, Cancel, Wait, Help, Quit,
};

// The one table of commands (line mode, and the ":" line of the full
// screen): each row its words, the arguments it takes and what it does.
// The interpreter looks words up here, and :help, the help screen (?)
// and the README's list of commands are made from it, so a word the
// interpreter takes is always listed.
class CommandTable {
public:
    struct Row {
        LineCommand command;
        // The name first, then its short forms. Empty for a bare number.
        std::vector<const char*> words;
        const char* arguments;
        const char* does;
    };

    static const std::vector<Row>& rows();
    // The row a typed word names, or null (a bare number has no word).
    static const Row* find(std::string_view word);
    // The first word of `command`'s row: how texts name the command.
    static const char* nameOf(LineCommand command);
    // How the help shows a row's words: "open [N] (o)", "N".
    static std::string usage(const Row& row);

    // The list for :help and line mode's help, what a command does wrapped
    // in `width` columns.
    static std::string help(int width = 80);
    // The list as a Markdown table, for the README.
    static std::string markdown();
};

}
