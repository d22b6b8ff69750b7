#pragma once

#include "console/input/ExternalEditor.h"

#include <string>
#include <string_view>

namespace console {

class ConsoleActions;

// Reads one command line (line mode, and the ":" prompt of the full
// screen) and acts through ConsoleActions. Its words are CommandTable's.
class CommandInterpreter {
public:
    struct Result {
        // What went wrong, or help text; empty when the command acted.
        std::string message;
        bool quit = false;
        // Seconds to let the program run before the next frame.
        double wait = 0;
        // Blank lines and comments draw nothing.
        bool draws = true;
    };

    // `runEditor` runs the user's editor on the console's terminal; without
    // it there is no editor here.
    explicit CommandInterpreter(ConsoleActions& actions, ExternalEditor::Runner runEditor = nullptr);

    Result execute(std::string_view line);
    // The line as it may be shown back (line mode's frame headings): text
    // typed into a secret field is masked. Asked before execute().
    std::string echo(std::string_view line) const;

private:
    ConsoleActions& actions_;
    ExternalEditor::Runner runEditor_;
};

}
