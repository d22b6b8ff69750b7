#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Tells the terminal's answers from keys in the bytes read from the
// terminal, whenever the answers come: a late one (a slow link) must not run
// as commands, and keys typed around one are never lost.
//
// Answers are what nothing on a keyboard sends: kitty's graphics answer
// (ESC _ G ... ST) and the device attributes (ESC [ ? ... c), with any other
// ESC [ ? sequence. What may still become one (ESC, ESC [, ESC _) is held
// for as long as an escape key is waited for, then given back as keys. The
// body of an answer is at most kMaxAnswer bytes, and it ends where a byte
// that cannot belong to it comes (a control, ESC, a byte past ASCII): the
// unfinished answer is dropped there and that byte read as a key. Answers
// arrive in one piece; bytes that come well after an unfinished one
// continue it only when they finish it.
class TerminalAnswerReader {
public:
    struct Answer {
        enum class Kind {
            // ESC _ G ... ST: the body holds what follows the G.
            Graphics,
            // ESC [ ? ... c: the body holds the parameters.
            Attributes,
            // Another ESC [ ? sequence, dropped all the same.
            Other,
        };
        Kind kind = Kind::Other;
        std::string body;

        bool operator==(const Answer&) const = default;
    };

    struct Read {
        std::string keys;
        std::vector<Answer> answers;
    };

    static constexpr std::size_t kMaxAnswer = 512;
    // How long the start of an escape sequence waits for the rest of it, as
    // curses waits for the rest of a key's.
    static constexpr double kEscapeWait = 0.025;
    // Bytes this soon after an unfinished answer are its continuation.
    static constexpr double kAnswerGap = 0.05;

    // The bytes of one read from the terminal, at `now` (seconds).
    Read read(std::string_view bytes, double now);
    // When the bytes held should be given back as keys, if any are.
    std::optional<double> deadline() const;
    // Gives back the start of an escape sequence whose wait is over.
    std::string expire(double now);
    // Bytes held, never more than kMaxAnswer and an introducer.
    std::size_t held() const { return held_.size(); }

private:
    enum class State { Ground, Escape, CsiStart, CsiBody, ApcStart, ApcBody, ApcEscape };

    // What the byte did to an answer under way.
    enum class Step { Going, Finished, Cut };

    Step step(unsigned char byte, Read& out);
    // From the ground state on, as if nothing were held.
    void restart(unsigned char byte, Read& out);
    bool inAnswer() const;
    bool startsAnswer() const;
    // Whether `bytes` finish the answer held, before anything cuts it.
    bool finishes(std::string_view bytes) const;

    State state_ = State::Ground;
    std::string held_;
    double heldSince_ = 0;
    double lastRead_ = 0;
    double now_ = 0;
};

}
