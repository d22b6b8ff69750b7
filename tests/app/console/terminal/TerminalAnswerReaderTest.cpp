#include "console/terminal/TerminalAnswerReader.h"
#include "console/terminal/TerminalQuery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console::TerminalAnswerReader;
using console::TerminalQuery;

// One read from the terminal, `at` seconds after the question.
struct Piece {
    double at;
    std::string bytes;
};

TEST(TerminalAnswerReaderTest, TheStartUpQuestionIsAnsweredWheneverTheAnswerComesAndNoKeyIsLost)
{
    struct Case {
        const char* what;
        std::vector<Piece> reads;
        std::string keys;
        bool kitty;
        bool sixels;
    };
    const Case cases[] = {
        { "kitty, at once", { { 0.01, "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c" } }, "", true, false },
        { "a sixel terminal, keys typed before and after", { { 0, "j" }, { 0.01, "\x1b[?63;1;2;4;6;9;15;22c" }, { 0.5, "k" } }, "jk", false, true },
        { "none, keys typed", { { 0.2, "jk" }, { 2, "q" } }, "jkq", false, false },
        { "late, after keys and before keys", { { 0.3, "j" }, { 3, "\x1b[?62;4c" }, { 3.2, "?" } }, "j?", false, true },
        { "late, in one read with keys around it", { { 2.5, "k\x1b_Gi=31;OK\x1b\\\x1b[?62;c[" } }, "k[", true, false },
        { "late and in pieces on a slow link",
            { { 1, "\x1b_Gi=31" }, { 1.02, ";OK\x1b" }, { 1.04, "\\\x1b[?6" }, { 2.5, "2;4c" } }, "", true, true },
        { "unterminated, the attributes behind it", { { 0.01, "\x1b_Gi=31;OK\x1b[?62;4c" } }, "", false, true },
        { "unterminated, keys typed after it", { { 0.01, "\x1b_Gi=31;OK" }, { 0.4, "jj" }, { 0.6, "\x1b[?62;4c" } }, "jj", false, true },
        { "unterminated, cut by Enter and typed text", { { 0.01, "\x1b_Gi=31;OK\rjk\xC3\xA9" } }, "\rjk\xC3\xA9", false, false },
        { "keys' own escape sequences", { { 0, "\x1bOA\x1b[B\x1b[1;5C\x1bx\x1b\x1b" } }, "\x1bOA\x1b[B\x1b[1;5C\x1bx\x1b\x1b", false, false },
        { "Esc alone, then [ typed later", { { 0, "\x1b" }, { 0.5, "[" } }, "\x1b[", false, false },
        { "an arrow split between reads", { { 0, "\x1b[" }, { 0.01, "A" } }, "\x1b[A", false, false },
    };
    for (const auto& c : cases) {
        TerminalAnswerReader reader;
        TerminalQuery query;
        std::string keys;
        double last = 0;
        for (const auto& piece : c.reads) {
            keys += reader.expire(piece.at);
            auto read = reader.read(piece.bytes, piece.at);
            keys += read.keys;
            for (const auto& answer : read.answers)
                query.take(answer);
            last = piece.at;
        }
        keys += reader.expire(last + 1);
        EXPECT_EQ(keys, c.keys) << c.what;
        EXPECT_EQ(query.kitty(), c.kitty) << c.what;
        EXPECT_EQ(query.sixels(), c.sixels) << c.what;
    }
}

TEST(TerminalAnswerReaderTest, AnEscapeIsHeldOnlyWhileAKeyIsWaitedFor)
{
    TerminalAnswerReader reader;
    EXPECT_EQ(reader.read("\x1b", 10).keys, "");
    ASSERT_TRUE(reader.deadline().has_value());
    EXPECT_EQ(reader.expire(10.01), "");
    EXPECT_EQ(reader.expire(*reader.deadline()), "\x1b");
    EXPECT_FALSE(reader.deadline().has_value());
}

}
