#pragma once

#include "console/input/Key.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Reads the terminal's bytes, whenever they come and however they are split
// between reads, into keys, pastes and the terminal's own reports:
//
// - A key is a character (UTF-8), a control, or one of the escape sequences
//   keyboards send (arrows, F-keys, Home, ...; Esc with a character at once
//   is Alt with it).
// - What the terminal marks as pasted (bracketed paste) comes between
//   PasteStart and PasteEnd, as characters, Enter and Tab only: nothing in
//   it is read as a sequence or a report.
// - A report is any other well-formed sequence: CSI with its final byte
//   (device attributes, a cursor position, a mouse or focus report), OSC,
//   DCS, APC, PM and SOS strings. Each is read as one, whenever it comes,
//   and never given out as keys; the console looks only at those it asked
//   for (`answers`).
//
// The start of a sequence (Esc, Esc [) is held for as long as the rest of a
// key's sequence is waited for, then given back as keys. A report comes in
// one piece: one left unfinished ends by time (or at a byte that cannot
// belong to it), dropped, and the keys behind it are keys. Only kMaxAnswer
// bytes of a report are kept, however long it is.
class TerminalAnswerReader {
public:
    struct Answer {
        enum class Kind {
            // ESC _ G ... ST: the body holds what follows the G.
            Graphics,
            // ESC [ ? ... c: the body holds the parameters.
            Attributes,
            // Any other report, dropped all the same.
            Other,
        };
        Kind kind = Kind::Other;
        std::string body;

        bool operator==(const Answer&) const = default;
    };

    struct Read {
        std::vector<Key> keys;
        std::vector<Answer> answers;
    };

    static constexpr std::size_t kMaxAnswer = 512;
    // How long the start of an escape sequence waits for the rest of it, as
    // curses waits for the rest of a key's.
    static constexpr double kEscapeWait = 0.025;
    // A report's bytes come right behind each other: one unfinished this
    // long is over.
    static constexpr double kAnswerGap = 0.3;
    // A paste whose end mark has not come after this long is over.
    static constexpr double kPasteGap = 1.0;

    // The bytes of one read from the terminal, at `now` (seconds).
    Read read(std::string_view bytes, double now);
    // When what is held should be given back (or dropped), if anything is.
    std::optional<double> deadline() const;
    // What time gave back: an Esc whose sequence never came, a paste's end.
    Read expire(double now);
    // Bytes held, never more than kMaxAnswer.
    std::size_t held() const { return sequence_.size(); }

private:
    enum class State { Ground, Utf8, Escape, Csi, CsiLinux, Ss3, String, StringEscape, PasteEscape };

    void step(unsigned char byte, Read& out);
    // Back to reading keys (or a paste), then `byte` read from there.
    void restart(unsigned char byte, Read& out);
    void ground();
    void keep(unsigned char byte);
    void finishCsi(unsigned char final, Read& out);
    void finishSs3(unsigned char final, Read& out);
    void finishString(Read& out);
    void endByTime(double now, Read& out);
    void key(Key key, Read& out);
    // Only the start of a sequence is held: given back as keys when its
    // wait is over.
    bool holdsIntroducer() const;

    State state_ = State::Ground;
    bool pasting_ = false;
    // The bytes of the sequence after its introducer, at most kMaxAnswer.
    std::string sequence_;
    bool overflow_ = false;
    // ']', 'P', '_', '^' or 'X' for a string.
    char stringKind_ = 0;
    char32_t codePoint_ = 0;
    int continuations_ = 0;
    // In a paste: a CR, whose LF behind it is the same line break.
    bool afterReturn_ = false;
    double lastByteAt_ = 0;
};

}
