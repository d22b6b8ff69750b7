#include "support/ScreenTest.h"

#include "console/input/BodyViewport.h"
#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"
#include "console/input/KeyHandler.h"
#include "console/presenter/Presenter.h"
#include "console/presenter/RedrawSource.h"

#include "kit/base/RunLoop.h"
#include "kit/ui/Display.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TableLongTextItem.h"
#include "kit/ui/TableSectionedDataSource.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/WebView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using cqtest::ScreenTest;

std::shared_ptr<kit::TableViewController> listOf(std::vector<std::shared_ptr<kit::Object>> items)
{
    auto screen = std::make_shared<kit::TableViewController>();
    screen->setTitle("List");
    screen->setDataSource(kit::TableSectionedDataSource::make({ std::move(items) }, { "" }));
    return screen;
}

std::vector<std::shared_ptr<kit::Object>> threads(int count)
{
    std::vector<std::shared_ptr<kit::Object>> items;
    for (int i = 1; i <= count; ++i)
        items.push_back(kit::TableTextItem::make("Thread " + std::to_string(i)));
    return items;
}

// The text of a frame as a 40 x `height` terminal shows it.
std::string shown(const std::vector<console::TextLine>& lines)
{
    std::string out;
    for (const auto& line : lines)
        out += line.trimmedRight().plain() + "\n";
    return out;
}

class PresenterTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        presenter_ = std::make_unique<console::Presenter>(kit::Window::shared());
        presenter_->setColumns(40);
        actions_ = std::make_unique<console::ConsoleActions>(*presenter_);
    }

    void TearDown() override
    {
        actions_.reset();
        presenter_.reset();
        ScreenTest::TearDown();
    }

    const console::Frame& frame()
    {
        runUntilIdle();
        return presenter_->render();
    }

    std::unique_ptr<console::Presenter> presenter_;
    std::unique_ptr<console::ConsoleActions> actions_;
};

TEST_F(PresenterTest, AReplyThatChangesARowIsDrawnOnceInTheNextPassAndNothingIsDrawnMeanwhile)
{
    auto first = kit::TableTextItem::make("Unread: 3");
    auto screen = listOf({ first, kit::TableTextItem::make("Drafts") });
    window().setRootViewController(screen);
    std::vector<std::string> painted;
    console::RedrawSource redraw(*presenter_, [&](const console::Frame& f) { painted.push_back(f.text()); });
    redraw.start();
    runUntilIdle();
    ASSERT_EQ(painted.size(), 1u);

    // Nothing changes: the loop passes without drawing.
    for (int i = 0; i < 5; ++i)
        kit::RunLoop::main().runOnce(0);
    EXPECT_EQ(painted.size(), 1u);

    // A reply arrives and its handler changes two rows' worth of state.
    kit::RunLoop::main().post([&] {
        first->setText("Unread: 4");
        screen->tableView()->reloadData();
        screen->setTitle("Messages");
    });
    runUntilIdle();
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_NE(painted.back().find("Unread: 4"), std::string::npos);
    redraw.stop();
}

TEST_F(PresenterTest, ATabChosenAgainIsDrawnAtOnce)
{
    auto tabs = std::make_shared<kit::TabBarController>();
    tabs->setViewControllers({ listOf({ kit::TableTextItem::make("Forums list") }), listOf({ kit::TableTextItem::make("News list") }) });
    window().setRootViewController(tabs);
    frame();
    // The second visit loads nothing new: the switch itself must be drawn.
    for (const auto& [tab, text] : { std::pair { "2", "News list" }, { "1", "Forums list" }, { "2", "News list" } }) {
        ASSERT_EQ(actions_->screen().chooseTab(tab), "");
        ASSERT_TRUE(presenter_->renderIfNeeded()) << "tab " << tab;
        EXPECT_NE(presenter_->frame().text().find(text), std::string::npos) << presenter_->frame().text();
    }
}

TEST_F(PresenterTest, AfterAResizeTextSizedToFitIsLaidOutAgainAndShownWhole)
{
    // A view that sizes its label to fit when it lays itself out, as cells do.
    class Dated : public kit::View {
    public:
        Dated()
        {
            label->setText("Jan 1, 2024");
            addSubview(label);
        }
        void layoutSubviews() override
        {
            label->sizeToFit();
            label->setFrame({ 0, 0, label->frame().width, label->frame().height });
        }
        std::shared_ptr<kit::Label> label = std::make_shared<kit::Label>();
    };
    auto screen = std::make_shared<kit::ViewController>();
    screen->setView(std::make_shared<Dated>());
    window().setRootViewController(screen);
    // Laid out once at the first width, as a list lays out its cells.
    presenter_->setColumns(120);
    screen->view()->setNeedsLayout();
    screen->view()->layoutIfNeeded();
    for (int columns : { 120, 30, 80 }) {
        presenter_->setColumns(columns);
        EXPECT_NE(frame().text().find("Jan 1, 2024"), std::string::npos) << columns << " columns:\n" << presenter_->frame().text();
    }
}

TEST_F(PresenterTest, ALongListDrawsTheRowsNearTheCursorAndNumbersThemAll)
{
    window().setRootViewController(kit::NavigationController::withRoot(listOf(threads(10000))));
    presenter_->setViewportHeight(20);

    const auto& top = frame();
    EXPECT_EQ(top.rowCount(), 10000);
    EXPECT_EQ(top.cursor, 1);
    ASSERT_FALSE(top.rows.empty());
    EXPECT_EQ(top.rows.front().number, 1);
    EXPECT_LE(top.rows.size(), 45u);

    console::CommandInterpreter commands(*actions_);
    EXPECT_EQ(commands.execute("row 7500").message, "");
    const auto& middle = frame();
    EXPECT_EQ(middle.cursor, 7500);
    EXPECT_LE(middle.rows.size(), 45u);
    const console::FrameRow* row = middle.drawnRow(7500);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(middle.body[static_cast<std::size_t>(row->firstLine)].trimmedRight().plain(), ">  7500  Thread 7500");
    // The rows drawn run without a gap, in the order of their numbers.
    for (std::size_t i = 1; i < middle.rows.size(); ++i)
        EXPECT_EQ(middle.rows[i].number, middle.rows[i - 1].number + 1);

    // Rows are reached by number wherever they are drawn.
    EXPECT_EQ(commands.execute("row 10000").message, "");
    EXPECT_EQ(frame().cursor, 10000);
    EXPECT_EQ(commands.execute("row 10001").message, "no row 10001 (rows 1 to 10000)");

    // Line mode shows every row.
    presenter_->setViewportHeight(0);
    EXPECT_EQ(frame().rows.size(), 10000u);
}

TEST_F(PresenterTest, APageLongerThanTheScreenScrollsToItsEndWithTheListKeys)
{
    auto screen = std::make_shared<kit::ViewController>();
    auto web = std::make_shared<kit::WebView>(kit::Rect { 0, 0, 320, 400 });
    screen->view()->addSubview(web);
    window().setRootViewController(screen);
    std::string html;
    for (int i = 1; i <= 60; ++i)
        html += "<p>Paragraph " + std::to_string(i) + "</p>";
    web->loadHTMLString(html, "");

    console::BodyViewport viewport(*actions_);
    auto look = [&] { return shown(viewport.compose(frame(), 10)); };
    EXPECT_EQ(look().substr(0, 24), "Paragraph 1\nParagraph 2\n");

    viewport.down(frame());
    EXPECT_EQ(look().substr(0, 12), "Paragraph 2\n");
    int pages = 0;
    while (look().find("Paragraph 60") == std::string::npos && pages < 20) {
        EXPECT_EQ(viewport.pageDown(frame()), "");
        ++pages;
    }
    // 60 lines, 10 a screen, a line kept from each page.
    EXPECT_EQ(pages, 6);
    EXPECT_EQ(look(), "Paragraph 51\nParagraph 52\nParagraph 53\nParagraph 54\nParagraph 55\nParagraph 56\nParagraph 57\n"
                      "Paragraph 58\nParagraph 59\nParagraph 60\n");
    viewport.toTop(frame());
    EXPECT_EQ(look().substr(0, 12), "Paragraph 1\n");
    viewport.toEnd(frame());
    EXPECT_EQ(look().substr(0, 13), "Paragraph 51\n");
}

TEST_F(PresenterTest, ARowLongerThanTheScreenIsReadALineAtATimeBeforeTheCursorMovesOn)
{
    std::string story;
    for (int i = 1; i <= 12; ++i)
        story += "Line" + std::to_string(i) + " of a long post that fills the row.\n";
    window().setRootViewController(listOf({ kit::TableLongTextItem::make(story), kit::TableTextItem::make("Next thread") }));
    presenter_->setViewportHeight(6);
    console::BodyViewport viewport(*actions_);
    auto look = [&] { return shown(viewport.compose(frame(), 6)); };

    EXPECT_NE(look().find("Line1 "), std::string::npos);
    int steps = 0;
    while (frame().cursor == 1 && steps < 40) {
        viewport.down(frame());
        look();
        ++steps;
    }
    // Every line of the long row came into view before the next row took the cursor.
    EXPECT_GT(steps, 6);
    EXPECT_EQ(frame().cursor, 2);
    EXPECT_NE(look().find("> 2  Next thread"), std::string::npos);
    viewport.up(frame());
    EXPECT_EQ(frame().cursor, 1);
    EXPECT_NE(look().find("Line12"), std::string::npos);
}

TEST_F(PresenterTest, WhatFollowsTheLastRowIsReachedByTheMovingKeys)
{
    // A list with a bar of its own under it, as the profile has.
    auto list = listOf(threads(12));
    auto screen = std::make_shared<kit::ViewController>();
    list->view()->setFrame({ 0, 0, 320, 300 });
    screen->view()->addSubview(list->view());
    auto bar = std::make_shared<kit::Label>(kit::Rect { 0, 320, 320, 20 });
    bar->setText("Profile | Photos");
    screen->view()->addSubview(bar);
    window().setRootViewController(screen);
    presenter_->setViewportHeight(20);
    console::BodyViewport viewport(*actions_);
    auto look = [&] { return shown(viewport.compose(frame(), 6)); };
    ASSERT_EQ(look().find("Profile | Photos"), std::string::npos) << look();

    viewport.toEnd(frame());
    EXPECT_NE(look().find("Profile | Photos"), std::string::npos) << look();
    viewport.toTop(frame());
    look();
    for (int i = 0; i < 14; ++i) {
        viewport.down(frame());
        look();
    }
    EXPECT_NE(look().find("Profile | Photos"), std::string::npos) << look();
}


TEST_F(PresenterTest, APageKeyNeverSkipsARowPartlyShownOrNotYetDrawn)
{
    // Rows taller than a third of the screen, as posts with pictures are:
    // only the rows near the cursor are drawn.
    auto tall = [](const std::string& name, int lines) {
        std::string text;
        for (int i = 1; i <= lines; ++i)
            text += name + std::to_string(i) + "\n";
        return kit::TableLongTextItem::make(text);
    };
    std::vector<std::shared_ptr<kit::Object>> items { kit::TableTextItem::make("Title"), tall("A", 8), tall("B", 8),
        tall("C", 20) };
    for (auto& item : threads(8))
        items.push_back(item);
    window().setRootViewController(listOf(items));
    presenter_->setViewportHeight(10);
    console::BodyViewport viewport(*actions_);
    auto look = [&] { return shown(viewport.compose(frame(), 10)); };
    look();
    viewport.down(frame());
    look();
    ASSERT_EQ(frame().cursor, 2);

    // A screen on, the last line of the one before first: row 3 starts on
    // it and takes the cursor.
    EXPECT_EQ(viewport.pageDown(frame()), "");
    EXPECT_EQ(frame().cursor, 3);
    EXPECT_EQ(look().substr(0, 10), "\n>  3  B1\n") << look();
    // Row 4 was not drawn yet: the page goes on to it, not to the last row.
    EXPECT_EQ(viewport.pageDown(frame()), "");
    EXPECT_EQ(frame().cursor, 4);
    EXPECT_EQ(look().substr(0, 10), "\n>  4  C1\n") << look();

    // Up from the row after a long one: the long row's lines a page up, not the list's top.
    ASSERT_EQ(actions_->lists().moveCursorTo(5), "");
    look();
    EXPECT_EQ(viewport.pageUp(frame()), "");
    EXPECT_EQ(frame().cursor, 4);
    const std::string up = look();
    EXPECT_EQ(up.find("Title"), std::string::npos) << up;
    EXPECT_EQ(up.find_first_not_of(' '), up.find('C')) << up;
}

// Space in a thread of long posts turns a screen each time, as a pager
// does, and the cursor goes with the screen.
TEST_F(PresenterTest, SpaceTurnsAScreenEachTimeAsAPagerDoes)
{
    auto post = [](const std::string& name) {
        std::string text;
        for (int i = 1; i <= 14; ++i)
            text += name + std::to_string(i) + "\n";
        return kit::TableLongTextItem::make(text);
    };
    window().setRootViewController(listOf({ kit::TableTextItem::make("A thread"), post("A"), post("B"), post("C"), post("D") }));
    presenter_->setViewportHeight(10);
    console::BodyViewport viewport(*actions_);
    console::CursorLines cursor;
    auto lines = [&] {
        std::vector<std::string> out;
        for (const auto& line : viewport.compose(frame(), 10, &cursor))
            out.push_back(line.trimmedRight().plain().substr(line.plain().find_first_not_of(" >") == std::string::npos ? 0 : 6));
        return out;
    };
    auto before = lines();
    for (int turn = 1; turn <= 5; ++turn) {
        EXPECT_EQ(viewport.pageDown(frame()), "");
        const auto after = lines();
        // The next screen starts on a line of this one (its last, or the
        // header of the row the cursor comes to): nothing skipped.
        EXPECT_NE(std::find(before.begin() + 1, before.end(), after.front()), before.end()) << "turn " << turn;
        EXPECT_NE(after, before) << "turn " << turn;
        // The cursor's row shows; its first line is marked where it shows.
        EXPECT_GT(cursor.count, 0) << "turn " << turn;
        before = after;
    }
}

// A post taller than the screen whose header shows at the foot of the
// first: Space brings the cursor to it with its header on screen.
TEST_F(PresenterTest, TheRowSpaceBringsTheCursorToShowsItsHeader)
{
    auto post = [](const std::string& name, int lines) {
        std::string text;
        for (int i = 1; i <= lines; ++i)
            text += name + std::to_string(i) + "\n";
        return kit::TableLongTextItem::make(text);
    };
    window().setRootViewController(listOf({ kit::TableTextItem::make("A thread"), post("A", 6), post("B", 30), post("C", 4) }));
    presenter_->setViewportHeight(10);
    console::BodyViewport viewport(*actions_);
    console::CursorLines cursor;
    auto look = [&] { return shown(viewport.compose(frame(), 10, &cursor)); };
    const std::string first = look();
    ASSERT_NE(first.find("B1"), std::string::npos) << "B's header near the foot of the screen\n" << first;
    EXPECT_EQ(viewport.pageDown(frame()), "");
    EXPECT_EQ(frame().cursor, 3);
    const std::string turned = look();
    EXPECT_TRUE(cursor.header) << turned;
    EXPECT_EQ(turned.rfind("> 3  B1", 0), 0u) << "the screen starts at its header\n" << turned;
    // Within the tall row Space turns screens as before, nothing skipped.
    EXPECT_EQ(viewport.pageDown(frame()), "");
    EXPECT_EQ(frame().cursor, 3);
    const std::string within = look();
    EXPECT_NE(within.find("B10\n"), std::string::npos) << within;
    EXPECT_NE(within.find("B19\n"), std::string::npos) << within;

    // Posts of a photo thread, taller than the screen: only those near the
    // cursor are drawn, and Space never leaves the cursor on a post it
    // came to with its header above the screen.
    window().setRootViewController(listOf({ kit::TableTextItem::make("A thread"), post("P", 16), post("Q", 14), post("R", 18), post("S", 3), post("T", 15) }));
    look();
    for (int turn = 1; turn <= 6; ++turn) {
        const int before = frame().cursor;
        EXPECT_EQ(viewport.pageDown(frame()), "");
        const std::string shownNow = look();
        if (frame().cursor != before) {
            EXPECT_TRUE(cursor.header && cursor.count > 0) << "turn " << turn << ", row " << frame().cursor << "\n" << shownNow;
        }
    }
}

TEST_F(PresenterTest, MovingKeysTypedFasterThanTheScreenIsDrawnEachMoveOneRow)
{
    std::vector<std::shared_ptr<kit::Object>> items { kit::TableTextItem::make("Title") };
    for (int row = 2; row <= 10; ++row)
        items.push_back(kit::TableLongTextItem::make("R" + std::to_string(row) + "a\nb\nc\nd\ne"));
    window().setRootViewController(listOf(items));
    presenter_->setViewportHeight(12);
    console::CommandInterpreter commands(*actions_);
    console::KeyHandler keys(*presenter_, *actions_, commands, {}, {});
    // The terminal drew the list once; then five j arrive together.
    keys.viewport().compose(frame(), 12);
    const auto j = console::Key::character(U'j');
    keys.handle({ j, j, j, j, j }, 100);
    EXPECT_EQ(frame().cursor, 6);
    const auto k = console::Key::character(U'k');
    keys.handle({ k, k, k }, 101);
    EXPECT_EQ(frame().cursor, 3);
}

}
