#include "support/ScreenTest.h"

#include "app/LineScript.h"

#include "console/terminal/LineConsole.h"
#include "console/presenter/Presenter.h"

#include "kit/base/RunLoop.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PostController.h"
#include "kit/ui/TableListDataSource.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableViewController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using cqtest::ScreenTest;

// A screen that the route "lk://forum/(initWithID:)" opens, titled with its id.
std::shared_ptr<kit::ViewController> forumScreen(const std::string& id)
{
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
    window().setRootViewController(kit::NavigationController::withRoot(home));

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
    window().setRootViewController(std::make_shared<kit::ViewController>());
    const std::string printed = runScript("quit\nback\n");
    EXPECT_EQ(printed.find("==== 1"), std::string::npos) << printed;
}

TEST_F(LineConsoleTest, CtrlCFromATerminalAsksWhileTypedTextIsNotSent)
{
    window().setRootViewController(std::make_shared<kit::ViewController>());
    window().rootViewController()->presentModalViewController(std::make_shared<kit::PostController>(), false);
    runUntilIdle();

    // The commands come from a terminal that echoes nothing.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios modes {};
    ::tcgetattr(terminal, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(terminal, TCSANOW, &modes);

    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&text, &size);
    console::Presenter presenter(kit::Window::shared());
    bool quit = false;
    console::LineConsole::Options options;
    options.inputFd = terminal;
    options.output = out;
    options.startDelay = 0;
    options.quietTime = 0;
    console::LineConsole console(presenter, [&] { quit = true; }, options);
    auto printed = [&] {
        std::fflush(out);
        return std::string(text, size);
    };
    auto typeLine = [&](const std::string& line) {
        ASSERT_EQ(::write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    };
    console.start();
    typeLine("type A pier\n");
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return printed().find("==== 1") != std::string::npos; }, 10)) << printed();

    console.interrupt();
    EXPECT_FALSE(quit);
    EXPECT_NE(printed().find("! Quit and throw away the text of \"Caption\"? Type y"), std::string::npos) << printed();
    typeLine("\n");
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return printed().find("! kept") != std::string::npos; }, 10)) << printed();
    EXPECT_FALSE(quit);

    console.interrupt();
    typeLine("y\n");
    EXPECT_TRUE(kit::RunLoop::main().runUntil([&] { return quit; }, 10)) << printed();
    console.stop();
    std::fclose(out);
    std::free(text);
    ::close(terminal);
    ::close(master);
}

}
