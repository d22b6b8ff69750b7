/*
 * Splits the bytes read from the terminal into keys and the terminal's answers, through a state
 * machine in step that takes one byte at a time. It handles UTF-8 characters, Esc sequences (CSI,
 * SS3, and string sequences ended by BEL or Esc \) and bracketed paste, whose text is narrowed to
 * characters, Enter and Tab. A sequence that stops before its end looks like keys typed, so read
 * and expire first settle it by time. deadline tells the caller when expire is due; expire turns a
 * lone introducer into the keys it was and drops a report cut short. finishCsi decides whether a
 * complete CSI is a key or an answer.
 */
#include "console/terminal/TerminalAnswerReader.h"

#include <charconv>
#include <utility>

namespace console {

namespace {

using Code = Key::Code;

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kBel = 0x07;
constexpr std::string_view kPasteEnd = "[201~";

// ECMA-48's final bytes, which end a CSI or SS3 sequence.
bool isFinal(unsigned char c)
{
    return c >= 0x40 && c <= 0x7e;
}

// The numbers of a key's parameters ("1;5" is 1 and 5); a missing one is 0.
std::vector<int> numbers(std::string_view params)
{
    std::vector<int> out;
    while (true) {
        const auto end = params.find_first_of(";:");
        const std::string_view part = params.substr(0, end);
        int n = 0;
        // from_chars leaves n at 0 when the part is empty or not a number, so ";5" gives 0 and 5,
        // and an empty string gives a single 0.
        std::from_chars(part.data(), part.data() + part.size(), n);
        out.push_back(n);
        if (end == std::string_view::npos)
            return out;
        params.remove_prefix(end + 1);
    }
}

bool isNumeric(std::string_view params)
{
    // Empty parameters count as numeric, so Esc [ A is read as a key.
    return params.find_first_not_of("0123456789;:") == std::string_view::npos;
}

// The key of "CSI number ~" (VT220 and xterm), if it is one.
std::optional<Key> tildeKey(int n)
{
    switch (n) {
    case 1:
    case 7:
        return Key::of(Code::Home);
    case 3:
        return Key::of(Code::Delete);
    case 4:
    case 8:
        return Key::of(Code::End);
    case 5:
        return Key::of(Code::PageUp);
    case 6:
        return Key::of(Code::PageDown);
    case 200:
        return Key::of(Code::PasteStart);
    case 201:
        return Key::of(Code::PasteEnd);
    default:
        break;
    }
    // The F-key numbers skip 16 and 22, hence three ranges: 17 gives 17 - 11 = F6, and 23 gives
    // F11.
    if (n >= 11 && n <= 15)
        return Key::function(n - 10);
    if (n >= 17 && n <= 21)
        return Key::function(n - 11);
    if (n >= 23 && n <= 24)
        return Key::function(n - 12);
    return std::nullopt;
}

// A key given as its character's number (xterm's "27;mods;code~", the
// kitty keyboard's "code;mods u").
std::optional<Key> codeKey(int code)
{
    // Zero, values past the last Unicode code point and surrogates are not characters.
    if (code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    switch (code) {
    case '\r':
        return Key::of(Code::Enter);
    case '\t':
        return Key::of(Code::Tab);
    case 0x1b:
        return Key::of(Code::Escape);
    case 0x7f:
        return Key::of(Code::Backspace);
    default:
        return Key::character(static_cast<char32_t>(code));
    }
}

// The key of a control byte typed (Ctrl-X is 0x18).
Key controlKey(unsigned char byte)
{
    switch (byte) {
    case '\r':
    case '\n':
        return Key::of(Code::Enter);
    case '\t':
        return Key::of(Code::Tab);
    case 0x7f:
    case 0x08:
        return Key::of(Code::Backspace);
    default:
        // Any other control byte, Ctrl-X's 0x18 among them, is handed on as that character.
        return Key::character(byte);
    }
}

}

void TerminalAnswerReader::ground()
{
    // pasting_ and afterReturn_ last beyond a sequence: ground resets only the sequence being
    // read.
    state_ = State::Ground;
    sequence_.clear();
    overflow_ = false;
}

void TerminalAnswerReader::keep(unsigned char byte)
{
    // Bytes past kMaxAnswer are dropped and overflow_ is set; an overflowed CSI is never taken as
    // a key and no longer counts as a lone introducer.
    if (sequence_.size() < kMaxAnswer)
        sequence_ += static_cast<char>(byte);
    else
        overflow_ = true;
}

void TerminalAnswerReader::key(Key k, Read& out)
{
    if (k.code == Code::PasteStart) {
        // A second start mark within a paste changes nothing.
        if (pasting_)
            return;
        pasting_ = true;
        // afterReturn_ is cleared so that an LF right after the start mark is a line break of its
        // own.
        afterReturn_ = false;
    } else if (k.code == Code::PasteEnd) {
        // An end mark without a start is dropped, so only a matched pair of marks reaches the key
        // handler.
        if (!pasting_)
            return;
        pasting_ = false;
    }
    out.keys.push_back(k);
}

bool TerminalAnswerReader::holdsIntroducer() const
{
    // True while nothing past the introducer has come, so the bytes so far may still be keys
    // typed: Esc alone, Esc [, Esc O, or part of a UTF-8 character.
    switch (state_) {
    case State::Utf8:
    case State::Escape:
    case State::CsiLinux:
        return true;
    case State::Csi:
    case State::Ss3:
    case State::String:
        return sequence_.empty() && !overflow_;
    case State::Ground:
    case State::StringEscape:
    case State::PasteEscape:
        return false;
    }
    return false;
}

std::optional<double> TerminalAnswerReader::deadline() const
{
    // There are three waits: kEscapeWait for what may be a key, kAnswerGap for a report under way,
    // and kPasteGap for a paste whose end mark has not come.
    if (holdsIntroducer() || state_ == State::PasteEscape)
        return lastByteAt_ + kEscapeWait;
    if (state_ != State::Ground)
        return lastByteAt_ + kAnswerGap;
    if (pasting_)
        return lastByteAt_ + kPasteGap;
    return std::nullopt;
}

void TerminalAnswerReader::endByTime(double now, Read& out)
{
    // A wake-up at the deadline itself counts as past it, however the
    // seconds were rounded.
    const double quiet = now - lastByteAt_ + 1e-6;
    if (holdsIntroducer() && quiet >= kEscapeWait) {
        // Not a sequence after all: the keys that started it.
        switch (state_) {
        case State::Escape:
            out.keys.push_back(Key::of(Code::Escape));
            break;
        case State::Csi:
        case State::CsiLinux:
            out.keys.push_back(Key::withAlt('['));
            break;
        case State::Ss3:
            out.keys.push_back(Key::withAlt('O'));
            break;
        case State::String:
            // A string introducer left alone is Alt with its letter: Esc ] becomes Alt-].
            out.keys.push_back(Key::withAlt(static_cast<char32_t>(stringKind_)));
            break;
        default:
            // A character cut off: nothing of it is a key.
            break;
        }
        ground();
    } else if (state_ == State::PasteEscape && quiet >= kEscapeWait) {
        // An Esc in the paste, not its end: the text behind it is pasted.
        const std::string rest = sequence_;
        // ground clears sequence_, so the bytes after the Esc are copied out first, then replayed
        // as paste text, since pasting_ stays set.
        ground();
        for (const char c : rest)
            step(static_cast<unsigned char>(c), out);
    } else if (state_ != State::Ground && !holdsIntroducer() && quiet >= kAnswerGap) {
        // A report cut short: dropped, and whatever comes now is read afresh.
        ground();
    }
    // A paste that goes quiet for kPasteGap is closed as if its end mark had come, so keys typed
    // later are not taken as pasted.
    if (pasting_ && state_ == State::Ground && quiet >= kPasteGap)
        key(Key::of(Code::PasteEnd), out);
}

TerminalAnswerReader::Read TerminalAnswerReader::expire(double now)
{
    Read out;
    endByTime(now, out);
    return out;
}

TerminalAnswerReader::Read TerminalAnswerReader::read(std::string_view bytes, double now)
{
    Read out;
    // Time is settled before the new bytes are read, so an Esc left from an earlier read ends as a
    // key before what follows is read.
    endByTime(now, out);
    for (const char c : bytes)
        step(static_cast<unsigned char>(c), out);
    // An empty read keeps the old time, so it cannot push a deadline back.
    if (!bytes.empty())
        lastByteAt_ = now;
    return out;
}

void TerminalAnswerReader::restart(unsigned char byte, Read& out)
{
    // The sequence so far is dropped and the byte is read from Ground, where it may start
    // something new.
    ground();
    step(byte, out);
}

void TerminalAnswerReader::step(unsigned char byte, Read& out)
{
    switch (state_) {
    case State::Ground:
        if (byte == kEsc) {
            // Inside a paste an Esc can only begin the end mark, which PasteEscape checks byte by
            // byte.
            state_ = pasting_ ? State::PasteEscape : State::Escape;
            return;
        }
        // A lead byte sets how many continuation bytes follow and keeps its low bits: 0xE2 means 2
        // more and keeps 0xE2 & (0x3F >> 2) = 0x2.
        if (byte >= 0xC2 && byte <= 0xF4) {
            continuations_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
            codePoint_ = byte & (0x3F >> continuations_);
            state_ = State::Utf8;
            return;
        }
        // Continuation bytes, and the leads 0xC0, 0xC1 and 0xF5 and above, are dropped when they
        // come here.
        if (byte >= 0x80)
            return;
        if (pasting_) {
            // Pasted text: its characters, line breaks and tabs, nothing else
            // (a CR LF is one line break).
            const bool lf = byte == '\n';
            // CR LF gives one Enter, because the LF finds afterReturn_ set; LF LF gives two.
            const bool wasReturn = std::exchange(afterReturn_, byte == '\r');
            if (lf && wasReturn)
                return;
            if (byte == '\r' || lf)
                out.keys.push_back(Key::of(Code::Enter));
            else if (byte == '\t')
                out.keys.push_back(Key::of(Code::Tab));
            else if (byte >= 0x20 && byte != 0x7f)
                out.keys.push_back(Key::character(byte));
            return;
        }
        out.keys.push_back(controlKey(byte));
        return;
    case State::Utf8:
        if ((byte & 0xC0) != 0x80) {
            // A character cut off: dropped.
            restart(byte, out);
            return;
        }
        codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
        if (--continuations_ > 0)
            return;
        state_ = State::Ground;
        // Results below 0x80, surrogates and values past 0x10FFFF are dropped; any character ends
        // a CR LF pairing.
        if (codePoint_ >= 0x80 && codePoint_ <= 0x10FFFF && !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF)) {
            afterReturn_ = false;
            out.keys.push_back(Key::character(codePoint_));
        }
        return;
    case State::Escape:
        switch (byte) {
        case '[':
            state_ = State::Csi;
            return;
        case 'O':
            state_ = State::Ss3;
            return;
        case ']':
        case 'P':
        case '_':
        case '^':
        case 'X':
            // OSC, DCS, APC, PM and SOS: stringKind_ keeps which one, for finishString and for the
            // Alt key if the introducer stays alone.
            stringKind_ = static_cast<char>(byte);
            state_ = State::String;
            return;
        case kEsc:
            // Esc pressed twice: the first is a key, the second may start something.
            out.keys.push_back(Key::of(Code::Escape));
            return;
        default:
            break;
        }
        if (byte >= 0x20 && byte < 0x7f) {
            // Esc and a character at once: Alt with it.
            out.keys.push_back(Key::withAlt(byte));
            ground();
            return;
        }
        // Esc followed by another control byte: both are keys, and the byte is read afresh.
        out.keys.push_back(Key::of(Code::Escape));
        restart(byte, out);
        return;
    case State::Csi:
        // Esc [ [ is taken only as the first byte after Esc [, where it begins the Linux console's
        // function keys.
        if (sequence_.empty() && !overflow_ && byte == '[') {
            state_ = State::CsiLinux;
            return;
        }
        // Parameter and intermediate bytes are kept; any other control byte abandons the sequence
        // and is read afresh.
        if (byte >= 0x20 && byte <= 0x3f) {
            keep(byte);
            return;
        }
        if (isFinal(byte)) {
            finishCsi(byte, out);
            ground();
            return;
        }
        restart(byte, out);
        return;
    case State::CsiLinux:
        // The Linux console's F1 to F5: Esc [ [ A to E.
        if (byte >= 'A' && byte <= 'E')
            out.keys.push_back(Key::function(byte - 'A' + 1));
        ground();
        return;
    case State::Ss3:
        // Only digits and semicolons, as for a modifier, may come between Esc O and its final
        // byte.
        if ((byte >= '0' && byte <= '9') || byte == ';') {
            keep(byte);
            return;
        }
        if (isFinal(byte)) {
            finishSs3(byte, out);
            ground();
            return;
        }
        restart(byte, out);
        return;
    case State::String:
        if (byte == kBel) {
            finishString(out);
            ground();
            return;
        }
        if (byte == kEsc) {
            state_ = State::StringEscape;
            return;
        }
        // A control byte other than BEL or Esc inside a string drops the string and is read
        // afresh.
        if (byte < 0x20 || byte == 0x7f) {
            restart(byte, out);
            return;
        }
        keep(byte);
        return;
    case State::StringEscape:
        if (byte == '\\') {
            finishString(out);
            ground();
            return;
        }
        // The Esc starts something new: a key, or the next report.
        ground();
        state_ = State::Escape;
        step(byte, out);
        return;
    case State::PasteEscape:
        // The end mark is matched a byte at a time against sequence_, which holds the part matched
        // so far.
        if (byte == static_cast<unsigned char>(kPasteEnd[sequence_.size()])) {
            sequence_ += static_cast<char>(byte);
            if (sequence_.size() == kPasteEnd.size()) {
                ground();
                key(Key::of(Code::PasteEnd), out);
            }
            return;
        }
        {
            // An Esc pasted: not text. What came behind it is.
            const std::string rest = sequence_;
            ground();
            for (const char c : rest)
                step(static_cast<unsigned char>(c), out);
            step(byte, out);
        }
        return;
    }
}

void TerminalAnswerReader::finishCsi(unsigned char final, Read& out)
{
    const std::string_view params = sequence_;
    // Only complete, all-numeric parameters can make a key; a "?", a ">" or an overflow makes the
    // sequence an answer.
    const bool isKey = !overflow_ && isNumeric(params);
    if (isKey) {
        const auto n = numbers(params);
        // plain means no parameters, or 1 before a modifier as in "1;5P"; the modifier number is
        // not kept in the key.
        const bool plain = params.empty() || n.front() == 1;
        std::optional<Key> k;
        switch (final) {
        case 'A':
            k = Key::of(Code::Up);
            break;
        case 'B':
            k = Key::of(Code::Down);
            break;
        case 'C':
            k = Key::of(Code::Right);
            break;
        case 'D':
            k = Key::of(Code::Left);
            break;
        case 'H':
            k = Key::of(Code::Home);
            break;
        case 'F':
            k = Key::of(Code::End);
            break;
        case 'Z':
            k = Key::of(Code::BackTab);
            break;
        case 'P':
        case 'Q':
        case 'S':
            if (plain)
                k = Key::function(final == 'P' ? 1 : final == 'Q' ? 2 : 4);
            break;
        case 'R':
            // F3 with a modifier; any other "row;column R" is where the
            // cursor is, a report.
            if (n.size() == 2 && n[0] == 1 && n[1] >= 2 && n[1] <= 16)
                k = Key::function(3);
            break;
        case '~':
            // The "27;mods;code~" form: "27;5;13~" gives codeKey(13), which is Enter.
            if (n.size() >= 3 && n[0] == 27) {
                if (auto c = codeKey(n[2]))
                    key(*c, out);
                return;
            }
            if (auto t = tildeKey(n.front()))
                key(*t, out);
            // Another key of the keyboard's (Insert, F13...): no use here.
            return;
        case 'u':
            // "97;5u" gives the character a; the modifier is not kept.
            if (auto c = codeKey(n.front()))
                key(*c, out);
            return;
        case 'E':
        case 'G':
            // The keypad's middle key.
            return;
        default:
            break;
        }
        if (k) {
            key(*k, out);
            return;
        }
    }
    Answer answer;
    // "?62;22c" is an attributes answer with body "62;22"; anything else keeps its parameters and
    // final byte, cut to kMaxAnswer, so "24;80R" stays "24;80R".
    if (!params.empty() && params.front() == '?' && final == 'c') {
        answer.kind = Answer::Kind::Attributes;
        answer.body = std::string(params.substr(1));
    } else {
        answer.body = std::string(params) + static_cast<char>(final);
        if (answer.body.size() > kMaxAnswer)
            answer.body.resize(kMaxAnswer);
    }
    out.answers.push_back(std::move(answer));
}

void TerminalAnswerReader::finishSs3(unsigned char final, Read& out)
{
    switch (final) {
    case 'A':
        key(Key::of(Code::Up), out);
        return;
    case 'B':
        key(Key::of(Code::Down), out);
        return;
    case 'C':
        key(Key::of(Code::Right), out);
        return;
    case 'D':
        key(Key::of(Code::Left), out);
        return;
    case 'H':
        key(Key::of(Code::Home), out);
        return;
    case 'F':
        key(Key::of(Code::End), out);
        return;
    case 'M':
        key(Key::of(Code::Enter), out);
        return;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        // P to S are F1 to F4: 'R' - 'P' + 1 = 3.
        key(Key::function(final - 'P' + 1), out);
        return;
    default:
        break;
    }
    // The keypad in application mode: its digits and signs.
    static constexpr std::string_view keypad = "*+,-./0123456789";
    // Finals j to y index the table: 'p' - 'j' = 6 gives '0'.
    if (final >= 'j' && final <= 'y')
        key(Key::character(static_cast<char32_t>(keypad[final - 'j'])), out);
    else if (final == 'X')
        key(Key::character('='), out);
}

void TerminalAnswerReader::finishString(Read& out)
{
    Answer answer;
    // An APC that starts with G is a graphics answer, passed on without the G; other strings go on
    // as they are.
    if (stringKind_ == '_' && !sequence_.empty() && sequence_.front() == 'G') {
        answer.kind = Answer::Kind::Graphics;
        answer.body = sequence_.substr(1);
    } else {
        answer.body = sequence_;
    }
    out.answers.push_back(std::move(answer));
}

}
