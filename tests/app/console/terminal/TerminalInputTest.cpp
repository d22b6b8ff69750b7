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

using console::TerminalInput;

// A terminal the test types into, and the console's input on its other end.
class TerminalInputTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0);
        input_ = std::make_unique<TerminalInput>(ends_[0]);
        ASSERT_TRUE(input_->open());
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

    // What curses can read now.
    std::string share()
    {
        std::string out;
        const int fd = ::fileno(input_->keys());
        pollfd p { fd, POLLIN, 0 };
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

    int ends_[2] { -1, -1 };
    std::unique_ptr<TerminalInput> input_;
};

// Lines of text with accents and arrows among them, as a paste brings them.
std::string paste(std::size_t size)
{
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i) + " caf\xC3\xA9" + (i % 3 ? "\r" : "\x1bOA\t");
    return text.substr(0, size);
}

TEST_F(TerminalInputTest, APasteDuringTheQuestionReachesCursesWholeAndInOrder)
{
    for (const std::size_t size : { 0u, 200u, 10000u }) {
        const std::string typed = paste(size);
        // The paste starts before the terminal's answer and goes on after it.
        type(typed.substr(0, size / 2) + "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c" + typed.substr(size / 2));
        std::string got;
        std::vector<std::string> shares;
        std::size_t answers = 0;
        double now = 100;
        for (int pass = 0; pass < 1000; ++pass) {
            const auto result = input_->pump(now += 0.1);
            EXPECT_FALSE(result.hungUp);
            answers += result.answers.size();
            shares.push_back(share());
            got += shares.back();
            if (got.size() >= typed.size() && input_->queued() == 0)
                break;
        }
        EXPECT_EQ(got, typed) << size << " bytes";
        EXPECT_EQ(answers, 2u) << size << " bytes";
        std::size_t at = 0;
        for (std::size_t i = 0; i + 1 < shares.size(); ++i) {
            const auto& s = shares[i];
            at += s.size();
            EXPECT_LE(s.size(), TerminalInput::kShare);
            if (s.empty() || at == typed.size())
                continue;
            // A share that ends on a line break would read as the Enter key;
            // one inside an arrow's sequence as Esc and letters.
            EXPECT_NE(s.back(), '\r') << size << " bytes, share " << i;
            if (const auto escape = s.rfind('\x1b'); escape != std::string::npos) {
                EXPECT_GE(s.size() - escape, 3u) << size << " bytes, share " << i;
            }
            EXPECT_NE(static_cast<unsigned char>(typed[at]) & 0xC0, 0x80) << size << " bytes, share " << i;
        }
    }
}

TEST_F(TerminalInputTest, ATerminalThatGoesAwayIsToldOnce)
{
    type("q");
    ::close(ends_[1]);
    ends_[1] = -1;
    const auto pass = input_->pump(1);
    EXPECT_TRUE(pass.hungUp);
    EXPECT_EQ(share(), "q");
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
