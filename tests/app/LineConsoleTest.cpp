#include "support/ScreenTest.h"

#include "console/LineConsole.h"
#include "console/Presenter.h"

#include "kit/base/RunLoop.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableListDataSource.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableViewController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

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
    // Runs the console over `script` and answers what it printed.
    std::string runScript(const std::string& script)
    {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        EXPECT_EQ(::write(fds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
        ::close(fds[1]);

        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* out = ::open_memstream(&text, &size);
        console::Presenter presenter(kit::Window::shared());
        presenter.setColumns(30);
        bool quit = false;
        // The manual clock stands still, so the console waits for no quiet time.
        console::LineConsole::Options options;
        options.inputFd = fds[0];
        options.output = out;
        options.startDelay = 0;
        options.quietTime = 0;
        console::LineConsole console(presenter, [&] { quit = true; }, options);
        console.start();
        EXPECT_TRUE(kit::RunLoop::main().runUntil([&] { return quit; }, 10));
        console.stop();
        std::fclose(out);
        std::string printed(text, size);
        std::free(text);
        ::close(fds[0]);
        return printed;
    }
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

}
