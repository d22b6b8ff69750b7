#include "console/terminal/TerminalInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using console::Key;
using console::TerminalInput;

// A terminal the test types into, and the console's input on its other end.
class TerminalInputTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0);
        input_ = std::make_unique<TerminalInput>(ends_[0]);
    }
    void TearDown() override
    {
        input_.reset();
        ::close(ends_[0]);
        if (ends_[1] >= 0)
            ::close(ends_[1]);
    }

    void type(const std::string& bytes)
    {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(ends_[1], bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<std::size_t>(n);
        }
    }

    int ends_[2] { -1, -1 };
    std::unique_ptr<TerminalInput> input_;
};

// Lines of text with accents and tabs among them, as a paste brings them.
std::string paste(std::size_t size)
{
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i) + " caf\xC3\xA9" + (i % 3 ? "\r" : "\t");
    return text.substr(0, size);
}

TEST_F(TerminalInputTest, APasteDuringTheQuestionIsOneBurstWholeAndInOrder)
{
    double now = 100;
    for (const std::size_t size : { 200u, 10000u }) {
        now += 1;
        const std::string typed = paste(size);
        // The paste starts before the terminal's answer and goes on after it.
        type(typed.substr(0, size / 2) + "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c" + typed.substr(size / 2));
        std::vector<Key> got;
        std::size_t answers = 0;
        std::size_t shares = 0;
        for (int pass = 0; pass < 1000; ++pass) {
            auto result = input_->pump(now += 0.001);
            EXPECT_FALSE(result.hungUp);
            answers += result.answers.size();
            if (result.share.keys.empty())
                continue;
            // One burst, handed on a share at a time.
            EXPECT_EQ(result.share.startsBurst, got.empty()) << size << " bytes, share " << shares;
            EXPECT_LE(result.share.keys.size(), TerminalInput::kShare);
            got.insert(got.end(), result.share.keys.begin(), result.share.keys.end());
            ++shares;
            if (got.size() >= Key::typed(typed).size() && input_->queued() == 0 && !result.share.goesOn)
                break;
        }
        EXPECT_EQ(got, Key::typed(typed)) << size << " bytes";
        EXPECT_EQ(answers, 2u) << size << " bytes";
        EXPECT_GE(shares, size / TerminalInput::kShare) << size << " bytes";
    }
}

// A terminal without bracketed paste writes a long paste in pieces: the
// pieces are one burst, and a tab or line break where one piece ends and
// the next begins is as much the paste's as the text round it.
TEST_F(TerminalInputTest, APasteWrittenInPiecesIsOneBurst)
{
    const std::string text = std::string(40, 'x');
    auto first = input_->take(text + "\t", 100);
    EXPECT_TRUE(first.share.startsBurst);
    // The tab ends what came so far: it waits for the rest.
    EXPECT_EQ(first.share.keys, Key::typed(text));
    EXPECT_TRUE(first.share.goesOn);
    auto second = input_->take("y\r", 100.01);
    EXPECT_FALSE(second.share.startsBurst);
    EXPECT_EQ(second.share.keys, Key::typed("\ty"));
    // Nothing more came: the line break is the burst's last key.
    auto last = input_->take("", 100.2);
    EXPECT_EQ(last.share.keys, Key::typed("\r"));
    EXPECT_FALSE(last.share.startsBurst);
    EXPECT_FALSE(last.share.goesOn);
    // Typed keys come on their own, each a burst.
    for (double at : { 101.0, 101.02 }) {
        auto key = input_->take("\t", at);
        EXPECT_EQ(key.share.keys, Key::typed("\t"));
        EXPECT_TRUE(key.share.startsBurst);
        EXPECT_FALSE(key.share.goesOn);
    }
}

// The time the program spends on a paste's first piece is no pause of the
// terminal's: the piece waiting behind it, a tab first, is the same paste.
TEST_F(TerminalInputTest, TimeSpentOnAPastesKeysIsNoPauseOfTheTerminals)
{
    std::vector<pollfd> fds;
    double timeout = 5;
    input_->take(std::string(40, 'x'), 100);
    input_->collect(fds, timeout, 100.2);
    auto rest = input_->take("\tmore", 100.2);
    EXPECT_FALSE(rest.share.startsBurst);
    EXPECT_EQ(rest.share.keys, Key::typed("\tmore"));
    // The terminal's own pause, the program waiting, ends the burst.
    input_->collect(fds, timeout, 100.21);
    EXPECT_TRUE(input_->take("\t", 100.3).share.startsBurst);
}

TEST_F(TerminalInputTest, ATerminalThatGoesAwayIsToldOnce)
{
    type("q");
    ::close(ends_[1]);
    ends_[1] = -1;
    const auto pass = input_->pump(1);
    EXPECT_TRUE(pass.hungUp);
    EXPECT_EQ(pass.share.keys, Key::typed("q"));
    // Not watched any more: a closed terminal cannot wake the loop for ever.
    std::vector<pollfd> fds;
    double timeout = 5;
    input_->collect(fds, timeout, 1);
    EXPECT_TRUE(fds.empty());
}

TEST(TerminalTypeAheadTest, WhatWasTypedBeforeTheProgramShowedIsDropped)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(terminal, 0);
    termios modes {};
    ::tcgetattr(terminal, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    ::tcsetattr(terminal, TCSANOW, &modes);

    // Typed while the program was being built: a q quits, a digit opens.
    const std::string early = "q1 hello";
    ASSERT_EQ(::write(master, early.data(), early.size()), static_cast<ssize_t>(early.size()));
    pollfd p { terminal, POLLIN, 0 };
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    TerminalInput::dropTypedAhead(terminal);
    char buffer[16];
    EXPECT_LT(::read(terminal, buffer, sizeof buffer), 0);

    // What comes after is read as ever.
    ASSERT_EQ(::write(master, "j", 1), 1);
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    EXPECT_EQ(::read(terminal, buffer, sizeof buffer), 1);
    ::close(terminal);
    ::close(master);
}

}
