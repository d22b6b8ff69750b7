#pragma once

#include "console/terminal/TerminalAnswerReader.h"

#include <string>
#include <string_view>
#include <vector>

namespace console {

// Asks the terminal, once at start, which graphics it draws: kitty's
// graphics query, then the device attributes, which every terminal answers
// (a 4 among them: sixels). The answers come in on the keyboard's input
// whenever the terminal sends them; nothing waits for them.
class TerminalQuery {
public:
    static std::string questions();

    // Takes an answer; true when it changed what the terminal draws. The
    // device attributes answer last: anything after them answers nothing
    // asked (a paste of an answer's bytes, another program's question).
    bool take(const TerminalAnswerReader::Answer& answer);
    bool kitty() const { return kitty_; }
    bool sixels() const { return sixels_; }
    // The device attributes came: nothing more is due.
    bool complete() const { return complete_; }

    struct Reading {
        bool kitty = false;
        bool sixels = false;
        bool complete = false;
        // What answers nothing (keys typed meanwhile).
        std::vector<Key> keys;
    };
    // What `bytes`, read in one piece, answer.
    static Reading read(std::string_view bytes);

private:
    bool kitty_ = false;
    bool sixels_ = false;
    bool complete_ = false;
};

}
