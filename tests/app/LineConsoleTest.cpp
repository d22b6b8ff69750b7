/*
 * Drives the line console through typed scripts over a navigation stack built in each test, and
 * compares everything it printed. Before each command's frame comes a header "==== n: command
 * ====", with n counted from 0 for the start frame. Comment lines and blank lines print nothing.
 * An unknown command prints a "!" line above an unchanged frame, and quit ends the run with no
 * frame.
 */
#include "support/ScreenTest.h"

#include "LineScript.h"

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
    // One text row, so the frame after opening a forum has a single line below its rule.
    auto screen = std::make_shared<kit::TableViewController>();
    screen->setTitle("Forum " + id);
    screen->setDataSource(kit::TableListDataSource::make({ kit::TableTextItem::make("Thread of " + id) }));
    return screen;
}

class LineConsoleTest : public ScreenTest {
protected:
    // The expected frames below are laid out for 30 columns.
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

    // "2" opens the second row by its number; after back, Home shows the cursor mark ">" still on
    // Chat.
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
    // A bare screen is enough, since only whether a frame follows quit matters.
    window().setRootViewController(std::make_shared<kit::ViewController>());
    const std::string printed = runScript("quit\nback\n");
    // The start frame is numbered 0, so no "==== 1" means neither quit nor the back after it drew
    // a frame.
    EXPECT_EQ(printed.find("==== 1"), std::string::npos) << printed;
}

}
