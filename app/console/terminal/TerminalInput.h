#pragma once

#include "console/input/Key.h"
#include "console/terminal/TerminalAnswerReader.h"

#include <cstddef>
#include <optional>
#include <vector>

#include <poll.h>

namespace console {

// The keyboard's input. The terminal's bytes are read here and decoded
// (TerminalAnswerReader: its reports taken out, pastes marked), and the
// keys queued, all of them and in order however many come at once, in
// bursts: the keys the terminal sent together (a paste, keys typed faster
// than the program read them). A burst is handed on a share at a time, so
// a long paste cannot hold the main loop away from its signals and redraws,
// and each share says whether it starts a burst and whether more of it
// follows: a paste is one burst however its bytes were split, into reads
// or into shares.
class TerminalInput {
public:
    // Reads `terminal` (not owned, left blocking as the shell set it).
    explicit TerminalInput(int terminal);
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    // Throws away what was typed at `terminal` before the program showed
    // anything (while it was built or started): meant for no screen of it,
    // a q among it would quit at once. Nothing for what is not a terminal.
    static void dropTypedAhead(int terminal);

    // Keys handed on in one pass, at most.
    static constexpr std::size_t kShare = 1024;
    // Past this many queued, the terminal is not read until the keys were
    // handed on: the terminal holds the rest of the paste.
    static constexpr std::size_t kMaxQueued = 1 << 20;
    // A burst of at least kPasteKeys keys (a paste) goes on with the keys
    // read this soon after it: a paste the terminal wrote in pieces.
    static constexpr std::size_t kPasteKeys = 16;
    static constexpr double kPasteJoin = 0.05;

    // The descriptors to watch, and how soon the next pass is due: the
    // program waits on the terminal from `now`.
    void collect(std::vector<pollfd>& fds, double& timeoutSeconds, double now);

    struct Share {
        std::vector<Key> keys;
        // The first key starts a burst (else it goes on with the last share).
        bool startsBurst = true;
        // More keys of the same burst follow in the next shares.
        bool goesOn = false;
    };
    struct Pass {
        Share share;
        std::vector<TerminalAnswerReader::Answer> answers;
        // The terminal is gone (hung up, or its end closed).
        bool hungUp = false;
    };
    // Reads what the terminal sent, and hands on the next share of keys.
    Pass pump(double now);
    // Keys not yet handed on.
    std::size_t queued() const { return queue_.size() - head_; }

    // The same from bytes already read (tests, and what `pump` reads).
    Pass take(std::string_view bytes, double now);

private:
    // `joins`: read in the same pass as the keys before, which it goes on.
    void add(std::vector<Key> keys, double now, bool joins);
    Share share(double now);
    // A line break or tab that ends a paste's bytes so far waits for the
    // paste's next piece: with text behind it, it is pasted text too.
    bool holdsLast(double now) const;
    // Since when the terminal sent nothing the program could have read.
    double quietSince() const;

    int terminal_;
    TerminalAnswerReader reader_;
    std::vector<Key> queue_;
    // Whether each key queued starts a burst.
    std::vector<bool> starts_;
    std::size_t head_ = 0;
    // Keys of the last burst so far, and when its last keys were read.
    std::size_t burstSize_ = 0;
    double lastKeysAt_ = -1e9;
    // When the program was first back waiting on the terminal after those
    // keys: the time it spent on them is no pause of the terminal's.
    std::optional<double> readyAt_;
    bool hungUp_ = false;
};

}
