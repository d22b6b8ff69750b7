#pragma once

#include <string>
#include <string_view>

namespace console {

// Asks the terminal, once at start, which graphics it draws: kitty's
// graphics query, then the device attributes, which every terminal answers
// (a 4 among them: sixels). The answers come in on the keyboard's input.
class TerminalQuery {
public:
    struct Reading {
        bool kitty = false;
        bool sixels = false;
        // The device attributes came: nothing more is due.
        bool complete = false;
        // Bytes that answer nothing (keys typed meanwhile), to give back.
        std::string rest;
    };

    static std::string questions();
    // What the bytes read so far answer.
    static Reading read(std::string_view bytes);
    // Writes the questions to `out` and reads the answers from `in`, a
    // terminal in raw mode, for at most `timeoutMs`.
    static Reading ask(int in, int out, int timeoutMs);
};

}
