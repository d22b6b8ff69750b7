#pragma once

#include "console/terminal/TerminalAnswerReader.h"

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <poll.h>

namespace console {

// The keyboard's way to curses. The terminal's bytes are read here, its
// answers taken out (TerminalAnswerReader), and the keys queued, all of
// them and in order however many come at once (a paste); curses reads them
// from a pipe, a share at a time, so a long paste cannot hold the main loop
// away from its signals and redraws. A share ends where a key does: never
// inside an escape sequence or a character, nor just after a line break,
// which would read as the Enter key.
class TerminalInput {
public:
    // Reads `terminal` (not owned, left blocking as the shell set it).
    explicit TerminalInput(int terminal);
    ~TerminalInput();
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    // Makes the pipe; false when the system refused.
    bool open();
    // Throws away what was typed at `terminal` before the program showed
    // anything (while it was built or started): meant for no screen of it,
    // a q among it would quit at once. Nothing for what is not a terminal.
    static void dropTypedAhead(int terminal);
    // The end curses reads its keys from.
    std::FILE* keys() const { return keys_; }

    // Keys handed to curses in one pass.
    static constexpr std::size_t kShare = 1024;
    // Past this many queued, the terminal is not read until curses caught
    // up: the terminal holds the rest of the paste.
    static constexpr std::size_t kMaxQueued = 1 << 20;

    // The descriptors to watch, and how soon the next pass is due.
    void collect(std::vector<pollfd>& fds, double& timeoutSeconds, double now) const;

    struct Pass {
        std::vector<TerminalAnswerReader::Answer> answers;
        // The terminal is gone (hung up, or its end closed).
        bool hungUp = false;
    };
    // Reads what the terminal sent, and hands curses the next share of keys.
    Pass pump(double now);
    // Keys not yet handed to curses.
    std::size_t queued() const { return queue_.size() - head_; }

    // Where a share of `keys` of at most `limit` bytes may end.
    static std::size_t shareEnd(std::string_view keys, std::size_t limit);

private:
    void take(std::string keys);
    void feed();

    int terminal_;
    int pipeIn_ = -1;
    std::FILE* keys_ = nullptr;
    TerminalAnswerReader reader_;
    std::string queue_;
    std::size_t head_ = 0;
    bool hungUp_ = false;
};

}
