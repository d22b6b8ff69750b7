/*
 * Checks TerminalAnswerReader, which splits terminal input into keys and answers to the start-up
 * question. readAll feeds timed pieces through expire and then read, collects the keys, and hands
 * each answer to a TerminalQuery. The test then checks the kitty() and sixels() flags that the
 * answers set. The tables cover: answers arriving early, late, split or never; reports that must
 * be dropped however they are cut; key sequences; pastes; and a lone Escape held until its
 * deadline.
 */
#include "console/terminal/TerminalAnswerReader.h"
#include "console/terminal/TerminalQuery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console::Key;
using console::TerminalAnswerReader;
using console::TerminalQuery;
using Code = Key::Code;

// One read from the terminal, `at` seconds after the question.
struct Piece {
    // Seconds after the question; readAll passes it as the time to both expire and read.
    double at;
    std::string bytes;
};

struct Reading {
    std::vector<Key> keys;
    TerminalQuery query;
    // Counts the answers handed out, so a report split across two reads must still count as one.
    int answers = 0;
};

Reading readAll(const std::vector<Piece>& reads)
{
    TerminalAnswerReader reader;
    Reading out;
    double last = 0;
    // expire and read both return a Read, and the keys and answers from each are gathered the same
    // way.
    auto take = [&](TerminalAnswerReader::Read read) {
        out.keys.insert(out.keys.end(), read.keys.begin(), read.keys.end());
        for (const auto& answer : read.answers) {
            out.query.take(answer);
            ++out.answers;
        }
    };
    for (const auto& piece : reads) {
        // expire runs before each read at the piece's time, so anything held past its deadline is
        // settled before the new bytes are parsed.
        take(reader.expire(piece.at));
        take(reader.read(piece.bytes, piece.at));
        // However long a report is, the bytes held between reads stay within kMaxAnswer; the
        // 3000-byte clipboard case tests that.
        EXPECT_LE(reader.held(), TerminalAnswerReader::kMaxAnswer);
        last = piece.at;
    }
    // A final expire two seconds after the last piece flushes whatever is still held, so every
    // case ends settled.
    take(reader.expire(last + 2));
    return out;
}

// Turns a braced list into a vector so it compares with Reading::keys.
std::vector<Key> keys(std::initializer_list<Key> list) { return list; }

TEST(TerminalAnswerReaderTest, TheStartUpQuestionIsAnsweredWheneverTheAnswerComesAndNoKeyIsLost)
{
    struct Case {
        const char* what;
        std::vector<Piece> reads;
        std::vector<Key> keys;
        bool kitty;
        bool sixels;
    };
    // Each case gives the timed reads, the keys that must come through and the flags set. In
    // "late, in one read" the answer sits between k and [ at 2.5 seconds and is still taken as an
    // answer, leaving only k and [ as keys. The last case shows that once the attributes have
    // closed the query, a later graphics answer no longer sets kitty.
    const Case cases[] = {
        { "kitty, at once", { { 0.01, "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c" } }, {}, true, false },
        { "a sixel terminal, keys typed before and after", { { 0, "j" }, { 0.01, "\x1b[?63;1;2;4;6;9;15;22c" }, { 0.5, "k" } },
            Key::typed("jk"), false, true },
        { "none, keys typed", { { 0.2, "jk" }, { 2, "q" } }, Key::typed("jkq"), false, false },
        { "late, after keys and before keys", { { 0.3, "j" }, { 3, "\x1b[?62;4c" }, { 3.2, "?" } }, Key::typed("j?"), false, true },
        { "late, in one read with keys around it", { { 2.5, "k\x1b_Gi=31;OK\x1b\\\x1b[?62;c[" } }, Key::typed("k["), true, false },
        { "late and in pieces on a slow link",
            { { 1, "\x1b_Gi=31" }, { 1.02, ";OK\x1b" }, { 1.04, "\\\x1b[?6" }, { 1.2, "2;4c" } }, {}, true, true },
        { "cut off, a letter typed a second later", { { 0.01, "\x1b[?62;" }, { 1, "a" } }, Key::typed("a"), false, false },
        { "unterminated, the attributes behind it", { { 0.01, "\x1b_Gi=31;OK\x1b[?62;4c" } }, {}, false, true },
        { "unterminated, keys typed after it", { { 0.01, "\x1b_Gi=31;OK" }, { 0.4, "jj" }, { 0.6, "\x1b[?62;4c" } }, Key::typed("jj"),
            false, true },
        { "unterminated, cut by Enter and typed text", { { 0.01, "\x1b_Gi=31;OK\rjk\xC3\xA9" } }, Key::typed("\rjk\xC3\xA9"), false,
            false },
        { "an answer pasted as text is text", { { 2, "\x1b[200~\x1b_Gi=31;OK\x1b\\\x1b[201~" } },
            keys({ Key::of(Code::PasteStart), Key::character('_'), Key::character('G'), Key::character('i'), Key::character('='),
                Key::character('3'), Key::character('1'), Key::character(';'), Key::character('O'), Key::character('K'),
                Key::character('\\'), Key::of(Code::PasteEnd) }),
            false, false },
        { "the attributes after the answers answer nothing more", { { 0.01, "\x1b[?62;c" }, { 3, "\x1b_Gi=31;OK\x1b\\" } }, {}, false,
            false },
    };
    for (const auto& c : cases) {
        const auto reading = readAll(c.reads);
        EXPECT_EQ(reading.keys, c.keys) << c.what;
        EXPECT_EQ(reading.query.kitty(), c.kitty) << c.what;
        EXPECT_EQ(reading.query.sixels(), c.sixels) << c.what;
    }
}

// Whatever report a terminal sends (asked by an editor that left before
// the answer came, say), it is read as one and dropped, whole or split
// between reads at any byte: only the keys typed round it come through.
TEST(TerminalAnswerReaderTest, EveryReportIsDroppedHoweverItIsSplit)
{
    // The clipboard report is labelled as longer than the reader keeps, so it must be dropped
    // without being held whole.
    const std::vector<std::pair<const char*, std::string>> reports {
        { "device attributes", "\x1b[?64;1;2;4c" },
        { "secondary attributes", "\x1b[>41;380;0c" },
        { "cursor position", "\x1b[12;40R" },
        { "status", "\x1b[0n" },
        { "focus in", "\x1b[I" },
        { "a mouse report", "\x1b[<0;3;4M" },
        { "a mode report", "\x1b[?2004;1$y" },
        { "the window's size", "\x1b[8;24;80t" },
        { "a colour, ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07" },
        { "a colour, ended by ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\" },
        { "a terminfo answer", "\x1bP1+r544e=787465726d\x1b\\" },
        { "a graphics answer", "\x1b_Gi=7;ENOENT:no such image\x1b\\" },
        { "a clipboard answer longer than kept", "\x1b]52;c;" + std::string(3000, 'A') + "\x07" },
    };
    for (const auto& [what, report] : reports) {
        const std::string bytes = "a" + report + "b";
        // Every cut from 0 to the full size is tried, including ones that leave a read empty, and
        // each must give just a and b and one answer.
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            const auto reading = readAll({ { 1, bytes.substr(0, cut) }, { 1.01, bytes.substr(cut) } });
            EXPECT_EQ(reading.keys, Key::typed("ab")) << what << ", cut at " << cut;
            EXPECT_EQ(reading.answers, 1) << what << ", cut at " << cut;
        }
    }
}

TEST(TerminalAnswerReaderTest, KeysAreReadAsTheTerminalsSendThem)
{
    // Different sequences for the same key must map to one Key; the last case shows that sequences
    // mapped to no key yield nothing rather than characters.
    const std::vector<std::pair<std::string, std::vector<Key>>> cases {
        { "\x1bOP\x1b[11~\x1b[[A\x1b[1;2P", keys({ Key::function(1), Key::function(1), Key::function(1), Key::function(1) }) },
        { "\x1b[1;2R\x1b[15~\x1b[21~\x1b[24~", keys({ Key::function(3), Key::function(5), Key::function(10), Key::function(12) }) },
        { "\x1b[A\x1bOB\x1b[1;5C\x1b[D", keys({ Key::of(Code::Up), Key::of(Code::Down), Key::of(Code::Right), Key::of(Code::Left) }) },
        { "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH\x1b[7~",
            keys({ Key::of(Code::Home), Key::of(Code::End), Key::of(Code::Home), Key::of(Code::End), Key::of(Code::Home),
                Key::of(Code::Home) }) },
        { "\x1b[3~\x1b[5~\x1b[6~\x1b[Z", keys({ Key::of(Code::Delete), Key::of(Code::PageUp), Key::of(Code::PageDown), Key::of(Code::BackTab) }) },
        { "\x1bOq\x1bOM", keys({ Key::character('1'), Key::of(Code::Enter) }) },
        { "\x1b" "2\x1bs", keys({ Key::withAlt('2'), Key::withAlt('s') }) },
        { "\x7f\x08\x03\x18", keys({ Key::of(Code::Backspace), Key::of(Code::Backspace), Key::control('C'), Key::control('X') }) },
        { "\x1b[2~\x1b[E", {} },
    };
    // The failure message drops the leading byte so that the sequence prints readably.
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(readAll({ { 1, bytes } }).keys, expected) << bytes.substr(1);
    // A character split between reads is one character.
    EXPECT_EQ(readAll({ { 1, "caf\xC3" }, { 1.001, "\xA9" } }).keys, Key::typed("caf\xC3\xA9"));
}

TEST(TerminalAnswerReaderTest, APasteIsTextWhateverItHolds)
{
    // A CR LF is one line break; the end mark may come split; an Esc pasted is left out.
    const auto split = readAll({ { 1, "\x1b[200~a\r\nb\tc\x1b[20" }, { 1.01, "1~d" } });
    EXPECT_EQ(split.keys,
        keys({ Key::of(Code::PasteStart), Key::character('a'), Key::of(Code::Enter), Key::character('b'), Key::of(Code::Tab),
            Key::character('c'), Key::of(Code::PasteEnd), Key::character('d') }));
    // Bytes inside a paste are never taken as an answer. The 11 keys are PasteStart, x, the seven
    // bytes after the left-out Escape, y and PasteEnd.
    const auto escape = readAll({ { 1, "\x1b[200~x\x1b[?62;4cy\x1b[201~" } });
    EXPECT_EQ(escape.answers, 0);
    EXPECT_EQ(escape.keys.size(), 11u);
    // A paste whose end mark never came is over after a pause.
    const auto endless = readAll({ { 1, "\x1b[200~ab" }, { 3, "q" } });
    EXPECT_EQ(endless.keys,
        keys({ Key::of(Code::PasteStart), Key::character('a'), Key::character('b'), Key::of(Code::PasteEnd), Key::character('q') }));
}

TEST(TerminalAnswerReaderTest, AnEscapeIsHeldOnlyWhileAKeyIsWaitedFor)
{
    TerminalAnswerReader reader;
    // A lone Escape could begin a sequence, so read holds it and sets a deadline instead of
    // returning a key.
    EXPECT_TRUE(reader.read("\x1b", 10).keys.empty());
    ASSERT_TRUE(reader.deadline().has_value());
    // Just after the read, the deadline has not passed and nothing is released.
    EXPECT_TRUE(reader.expire(10.01).keys.empty());
    // Expiring at the deadline itself releases the Escape and clears the deadline, so the deadline
    // counts as passed when reached.
    EXPECT_EQ(reader.expire(*reader.deadline()).keys, keys({ Key::of(Code::Escape) }));
    EXPECT_FALSE(reader.deadline().has_value());
}

}
