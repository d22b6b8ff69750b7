/*
 * Checks the line console from end to end. Scripted runs through runLineScript compare the whole
 * printed transcript. TerminalConsole runs a real console on a pseudo-terminal with echo off: it
 * types lines into the master side and polls the printed text. Every terminal test pumps the main
 * run loop, through waitFor or runUntil, because the console reads input and prints frames only
 * while that loop runs. A PostController is presented first so there is caption text to guard,
 * which makes the console ask before it quits.
 */
#include "support/ScreenTest.h"

#include "app/LineScript.h"

#include "console/terminal/LineConsole.h"
#include "console/presenter/Presenter.h"

#include "kit/base/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PostController.h"
#include "kit/ui/TableListDataSource.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableViewController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using cqtest::ScreenTest;

// A screen that the route "lk://forum/(initWithID:)" opens, titled with its id.
std::shared_ptr<kit::ViewController> forumScreen(const std::string& id)
{
    // The single row's text carries the id, so the transcript shows which route parameter reached
    // the screen.
    auto screen = std::make_shared<kit::TableViewController>();
    screen->setTitle("Forum " + id);
    screen->setDataSource(kit::TableListDataSource::make({ kit::TableTextItem::make("Thread of " + id) }));
    return screen;
}

class LineConsoleTest : public ScreenTest {
protected:
    std::string runScript(const std::string& script) { return cqtest::runLineScript(script, 30); }
};

TEST_F(LineConsoleTest, PrintsAFrameAfterEveryCommandUntilItsInputEnds)
{
    navigator().map("lk://forum/(initWithID:)", [](const std::string& id, const kit::Value&) { return forumScreen(id); });
    auto home = std::make_shared<kit::TableViewController>();
    home->setTitle("Home");
    home->setDataSource(kit::TableListDataSource::make(
        { kit::TableTextItem::make("General", "lk://forum/1"), kit::TableTextItem::make("Chat", "lk://forum/2") }));
    // The home list sits in a navigation controller, so the second frame shows the "< Home" back
    // marker and the back command has a screen to return to.
    window().setRootViewController(kit::NavigationController::withRoot(home));

    // Tracing the script: "2" opens the second row's link. The comment line and the empty line
    // print no frame, so frame numbers count only commands. "bogus" prints an error and then the
    // unchanged screen as frame 2. "back" returns home with the marker on row 2, the row that was
    // opened. No frame follows the end of input.
    EXPECT_EQ(runScript("2\n# a comment draws nothing\n\nbogus\nback\n"),
        "==== 0: start ====\n"
        "             Home\n"
        "------------------------------\n"
        "> 1  General                 >\n"
        "  2  Chat                    >\n"
        "==== 1: 2 ====\n"
        "< Home     Forum 2\n"
        "------------------------------\n"
        "> 1  Thread of 2\n"
        "==== 2: bogus ====\n"
        "! unknown command: bogus (try: help)\n"
        "< Home     Forum 2\n"
        "------------------------------\n"
        "> 1  Thread of 2\n"
        "==== 3: back ====\n"
        "             Home\n"
        "------------------------------\n"
        "  1  General                 >\n"
        "> 2  Chat                    >\n");
}

TEST_F(LineConsoleTest, QuitEndsTheRunWithoutAnotherFrame)
{
    // A bare view controller is enough, since the test checks only whether a frame follows quit.
    window().setRootViewController(std::make_shared<kit::ViewController>());
    const std::string printed = runScript("quit\nback\n");
    // Frame 0 is printed at start, so the absence of "==== 1" shows that neither quit nor the back
    // after it produced a frame.
    EXPECT_EQ(printed.find("==== 1"), std::string::npos) << printed;
}

// A line console reading from a terminal that echoes nothing, over a
// caption being written: what a user at --line sees.
class TerminalConsole {
public:
    TerminalConsole()
    {
        window().setRootViewController(std::make_shared<kit::ViewController>());
        // The modal PostController gives the console a caption holding typed text, which is what
        // makes it ask before quitting.
        window().rootViewController()->presentModalViewController(std::make_shared<kit::PostController>(), false);
        // Running until idle finishes the presentation before the console first looks at the
        // window.
        kit::RunLoop::main().runUntilIdle();

        // posix_openpt, grantpt and unlockpt must succeed in this order before ptsname names a
        // side that can be opened; the test writes to master_ and the console reads terminal_.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(::grantpt(master_), 0);
        EXPECT_EQ(::unlockpt(master_), 0);
        terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        EXPECT_GE(terminal_, 0);
        termios modes {};
        ::tcgetattr(terminal_, &modes);
        // Only ECHO is cleared; the other local modes stay as the terminal had them.
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(terminal_, TCSANOW, &modes);

        // open_memstream keeps text_ and size_ current only after fflush or fclose, which is why
        // printed() flushes before it reads them.
        out_ = ::open_memstream(&text_, &size_);
        console::LineConsole::Options options;
        options.inputFd = terminal_;
        options.output = out_;
        options.startDelay = 0;
        options.quietTime = 0;
        // No start delay and no quiet time let frames print at once; waitNote is below the 0.3 the
        // network test advances the clock by, so that test sees its waiting note.
        options.waitNote = 0.2;
        // The quit callback only sets the public flag, and the tests poll that flag through the
        // run loop.
        console_ = std::make_unique<console::LineConsole>(presenter_, [this] { quit = true; }, options);
        console_->start();
    }

    // The console is stopped and destroyed before the stream it writes to is closed and before the
    // descriptors it reads are closed.
    ~TerminalConsole()
    {
        console_->stop();
        console_.reset();
        std::fclose(out_);
        // The buffer belongs to the memstream, so it is freed with free only after fclose has
        // finished with it.
        std::free(text_);
        ::close(terminal_);
        ::close(master_);
    }

    static kit::Window& window() { return *kit::Window::shared(); }
    console::LineConsole& console() { return *console_; }

    std::string printed()
    {
        std::fflush(out_);
        return std::string(text_, size_);
    }

    void typeLine(const std::string& line)
    {
        // The console reads these bytes from terminal_; a short write fails the test.
        ASSERT_EQ(::write(master_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    bool waitFor(const std::string& seen)
    {
        // Pumps the main run loop, where the console reads and prints, until the text appears, and
        // returns false once the limit of 10 passes.
        return kit::RunLoop::main().runUntil([&] { return printed().find(seen) != std::string::npos; }, 10);
    }

    bool quit = false;

private:
    int master_ = -1;
    int terminal_ = -1;
    char* text_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* out_ = nullptr;
    // Declared before console_, the presenter is destroyed after it, so the console never outlives
    // the presenter it was given.
    console::Presenter presenter_ { kit::Window::shared() };
    std::unique_ptr<console::LineConsole> console_;
};

TEST_F(LineConsoleTest, CtrlCFromATerminalAsksWhileTypedTextIsNotSent)
{
    TerminalConsole user;
    user.typeLine("type A pier\n");
    // Frame 1 shows the typed command ran, so the caption now holds text that has not been sent.
    ASSERT_TRUE(user.waitFor("==== 1")) << user.printed();

    // interrupt stands for Ctrl-C; with text typed it asks instead of quitting, and the question
    // is already printed when it returns, so no pumping is needed.
    user.console().interrupt();
    EXPECT_FALSE(user.quit);
    EXPECT_NE(user.printed().find("! Quit and throw away the text of \"Caption\"? Type y"), std::string::npos) << user.printed();
    // An empty answer keeps the text and the console goes on.
    user.typeLine("\n");
    ASSERT_TRUE(user.waitFor("! kept")) << user.printed();
    EXPECT_FALSE(user.quit);

    user.console().interrupt();
    // A y answer to the second question quits, which shows as the callback setting quit.
    user.typeLine("y\n");
    EXPECT_TRUE(kit::RunLoop::main().runUntil([&] { return user.quit; }, 10)) << user.printed();
}

TEST_F(LineConsoleTest, TheQuitCommandFromATerminalAsksWhileTypedTextIsNotSent)
{
    TerminalConsole user;
    user.typeLine("type A pier\n");
    ASSERT_TRUE(user.waitFor("==== 1")) << user.printed();

    user.typeLine("quit\n");
    ASSERT_TRUE(user.waitFor("! Quit and throw away the text of \"Caption\"? Type y")) << user.printed();
    EXPECT_FALSE(user.quit) << user.printed();
    user.typeLine("no\n");
    ASSERT_TRUE(user.waitFor("! kept")) << user.printed();
    EXPECT_FALSE(user.quit);
    // The "no" answered the question, so it was never run as a command.
    EXPECT_EQ(user.printed().find("unknown command"), std::string::npos) << user.printed();

    // A line typed without seeing the question answers it, and does not run.
    user.typeLine("quit\n");
    // A first and a last occurrence at different places mean the question has been printed at
    // least twice.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] {
        const auto text = user.printed();
        return text.find("Quit and throw away") != text.rfind("Quit and throw away");
    }, 10)) << user.printed();
    // This line answers the second question unseen, so it is reported rather than typed, and the
    // caption never reads "A piermore".
    user.typeLine("type more\n");
    ASSERT_TRUE(user.waitFor("\"type more\" answered the question and did not run")) << user.printed();
    EXPECT_EQ(user.printed().find("A piermore"), std::string::npos) << user.printed();

    user.typeLine("quit\n");
    // Counts occurrences until the third question appears, and only then answers y.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] {
        const auto text = user.printed();
        std::size_t count = 0;
        for (auto at = text.find("Quit and throw away"); at != std::string::npos; at = text.find("Quit and throw away", at + 1))
            ++count;
        return count == 3;
    }, 10)) << user.printed();
    user.typeLine("y\n");
    EXPECT_TRUE(kit::RunLoop::main().runUntil([&] { return user.quit; }, 10)) << user.printed();
}

TEST_F(LineConsoleTest, AWaitForTheForumAtATerminalSaysSoOnce)
{
    TerminalConsole user;
    ASSERT_TRUE(user.waitFor("==== 0")) << user.printed();
    // Network activity that has begun before the line is read makes the console wait for it to end
    // before it prints the next frame.
    kit::Application::shared().beginNetworkActivity();
    user.typeLine("type A pier\n");
    // The line read, the wait begins; then time goes on without an answer.
    kit::RunLoop::main().runUntil([] { return false; }, 0.3);
    kit::RunLoop::main().advance(0.3);
    ASSERT_TRUE(user.waitFor("... waiting for the forum to answer")) << user.printed();
    // Advancing again while the wait goes on must not print the note a second time.
    kit::RunLoop::main().advance(0.3);
    kit::RunLoop::main().runUntil([] { return false; }, 0.1);
    kit::Application::shared().endNetworkActivity();
    ASSERT_TRUE(user.waitFor("==== 1")) << user.printed();
    const auto text = user.printed();
    // The note was found earlier, so equal first and last positions mean it was printed exactly
    // once.
    EXPECT_EQ(text.find("waiting for the forum"), text.rfind("waiting for the forum")) << text;
}

}
