/*
 * Handles keys while the command line is open: Enter closes the line and runs its text through the
 * session, Esc closes it, and the erase keys edit the session's line in place through a reference.
 * labels() gives the hint shown for each of these keys.
 */
#include "console/input/CommandLineKeys.h"

#include "console/input/CommandTable.h"

namespace console {

bool CommandLineKeys::run(KeyCommand command, const KeyEvent& event)
{
    std::string& line = session_.commandLine();
    switch (command) {
    case KeyCommand::RunCommand: {
        session_.closeCommandLine();
        // runCommand gets its own copy, not the session's string.
        const std::string command = line;
        session_.runCommand(command);
        return true;
    }
    // Amid typing, Esc and a Backspace held down past the line's start are
    // slips: closing the line would run the keys typed on as commands.
    case KeyCommand::CancelCommand:
        if (event.amidTyping && event.key.code == Key::Code::Escape) {
            session_.say("Esc came amid typing: the command line stays (Esc on its own cancels it)");
            return true;
        }
        session_.closeCommandLine();
        return true;
    case KeyCommand::EraseCommand:
        // Ctrl-U clears the line; Ctrl-W cuts trailing spaces, then the word before them: "open 3
        // " becomes "open ".
        if (event.key.isControl('U')) {
            line.clear();
        } else if (event.key.isControl('W')) {
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            while (!line.empty() && line.back() != ' ')
                line.pop_back();
        } else if (line.empty()) {
            if (!event.amidTyping)
                session_.closeCommandLine();
        } else {
            // Steps back over UTF-8 continuation bytes (10xxxxxx) so one press removes a whole
            // character: the two bytes of "é" go together.
            std::size_t cut = line.size() - 1;
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                --cut;
            line.erase(cut);
        }
        return true;
    default:
        return true;
    }
}

ModeKeys::Labels CommandLineKeys::labels(const KeyTable::Row& row) const
{
    if (row.command == KeyCommand::RunCommand)
        return { { "command: " + KeyTable::labelOf(row), row.rank } };
    if (row.command == KeyCommand::CancelCommand)
        return { { KeyTable::labelOf(row), row.rank } };
    if (row.command == KeyCommand::EraseCommand)
        return { { std::string(":") + CommandTable::nameOf(LineCommand::Help) + " lists them", 3 } };
    return {};
}

}
