/*
 * Tests for LauncherView, a paged grid of LauncherItem tiles. The fixture builds a 300x100 grid,
 * which holds three 100-point tiles per page. layout() prints the grid's pages so each expectation
 * reads as the titles page by page. Watcher logs every delegate call. For a removal it also notes
 * whether the grid still gives the tile a position, which shows when each callback runs relative
 * to the tile leaving its page. Adding, removing, moving and tapping are each checked against edit
 * mode, page capacity and duplicate addresses.
 */
#include "kit/ui/LauncherView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kit::LauncherItem;
using kit::LauncherView;

struct Watcher : kit::LauncherViewDelegate {
    std::vector<std::string> events;
    void launcherViewDidSelectItem(LauncherView&, LauncherItem& item) override { events.push_back("select " + item.title()); }
    void launcherViewDidBeginEditing(LauncherView&) override { events.push_back("begin"); }
    void launcherViewDidEndEditing(LauncherView&) override { events.push_back("end"); }
    // positionOf(item) is still set during the pre-remove call, so the log reads "on page" there.
    void launcherViewPreRemoveItem(LauncherView& grid, LauncherItem& item) override
    {
        events.push_back("pre " + item.title() + (grid.positionOf(item) ? " on page" : " gone"));
    }
    // At this point the tile is already off its page, so positionOf(item) is empty and the log
    // reads "gone".
    void launcherViewDidRemoveItem(LauncherView& grid, LauncherItem& item) override
    {
        events.push_back("removed " + item.title() + (grid.positionOf(item) ? " on page" : " gone"));
    }
};

using Events = std::vector<std::string>;

class LauncherViewTest : public ::testing::Test {
protected:
    // Three columns of 100-point tiles, one row: three tiles a page.
    void SetUp() override
    {
        grid = std::make_shared<LauncherView>(kit::Rect { 0, 0, 300, 100 });
        grid->setDelegate(watcher);
    }

    static std::shared_ptr<LauncherItem> tile(const std::string& name, bool canDelete = true)
    {
        return LauncherItem::make(name, "bundle://" + name + ".png", "lk://" + name, canDelete);
    }

    // The titles, page by page: "a b | c".
    std::string layout() const
    {
        // Example: pages {a,b},{c} print as "a b | c". The " |" goes in before every page except
        // the first, and each title after the first gets one space in front.
        std::string out;
        for (std::size_t p = 0; p < grid->pages().size(); ++p) {
            if (p) out += " |";
            for (const auto& item : grid->pages()[p]) out += (out.empty() ? "" : " ") + item->title();
        }
        return out;
    }

    std::shared_ptr<LauncherView> grid;
    std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
};

TEST_F(LauncherViewTest, AddingFillsTheFirstPageWithRoomFromTheShownOneOnAndRefusesARepeatedAddress)
{
    EXPECT_EQ(grid->itemsPerPage(), 3u);
    auto a = tile("a"), b = tile("b"), c = tile("c"), d = tile("d"), e = tile("e");
    grid->setPages({ { a, b }, { c, d, e } });
    // setPages also points each tile back at the grid, and removal clears that link again.
    EXPECT_EQ(a->launcher(), grid);

    auto f = tile("f");
    // Page 0 holds two of its three tiles, so f takes the free slot there.
    EXPECT_TRUE(grid->addItem(f, false));
    EXPECT_EQ(layout(), "a b f | c d e");

    grid->setCurrentPageIndex(1);
    auto g = tile("g");
    // The shown page 1 is full and so is every later page, so g opens page 2 and the grid switches
    // to showing it.
    EXPECT_TRUE(grid->addItem(g, true));
    EXPECT_EQ(layout(), "a b f | c d e | g") << "earlier pages are not searched";
    EXPECT_EQ(grid->currentPageIndex(), 2u) << "the grid shows the new tile";
    EXPECT_TRUE(grid->lastChangeAnimated());

    EXPECT_FALSE(grid->addItem(LauncherItem::make("again", "", "lk://a", true), false));
    EXPECT_EQ(grid->itemWithURL("lk://a"), a);
}

TEST_F(LauncherViewTest, RemovingTellsBeforeAndAfterAndIgnoresATileOnNoPage)
{
    auto a = tile("a"), b = tile("b", false);
    grid->setPages({ { a, b } });

    EXPECT_TRUE(grid->removeItem(a, false));
    EXPECT_EQ(watcher->events, (Events { "pre a on page", "removed a gone" }));
    EXPECT_EQ(a->launcher(), nullptr);
    EXPECT_EQ(layout(), "b");

    watcher->events.clear();
    // Tile a is on no page, so the second removal returns false and never reaches the delegate.
    EXPECT_FALSE(grid->removeItem(a, false));
    EXPECT_TRUE(watcher->events.empty());

    // The user's close button: only in edit mode, only on deletable tiles.
    EXPECT_FALSE(grid->tapCloseButton(b));
    grid->setEditing(true);
    // Tile b was made with canDelete false, so even in edit mode its close button removes nothing.
    EXPECT_FALSE(grid->tapCloseButton(b));
    EXPECT_EQ(layout(), "b");
}

TEST_F(LauncherViewTest, TilesMoveOnlyInEditModeAndAFullPagePassesItsLastTileOn)
{
    auto a = tile("a"), b = tile("b"), c = tile("c"), d = tile("d");
    grid->setPages({ { a, b, c }, { d } });
    // moveItem is refused outside edit mode.
    EXPECT_FALSE(grid->moveItem(d, 0, 0));

    grid->setEditing(true);
    // Page 0 is full, so putting d at its front pushes c off the end of page 0 onto page 1, where
    // d used to be.
    EXPECT_TRUE(grid->moveItem(d, 0, 0));
    EXPECT_EQ(layout(), "d a b | c");
    // Index 5 is past the end of page 1, so a is appended.
    EXPECT_TRUE(grid->moveItem(a, 1, 5));
    EXPECT_EQ(layout(), "d b | c a");
    // Page index 2 is one past the last page, which opens a new page. Page 7 is further out and is
    // refused.
    EXPECT_TRUE(grid->moveItem(b, 2, 0));
    EXPECT_EQ(layout(), "d | c a | b");
    EXPECT_FALSE(grid->moveItem(b, 7, 0));
}

TEST_F(LauncherViewTest, EditModeIsToldOncePerChangeAndTapsSelectOnlyOutsideIt)
{
    auto a = tile("a");
    grid->setPages({ { a } });
    EXPECT_TRUE(grid->tapItem(a));
    grid->setEditing(true);
    // The second setEditing(true) changes nothing, so "begin" is logged only once.
    grid->setEditing(true);
    EXPECT_FALSE(grid->tapItem(a));
    a->setBadgeNumber(5);
    grid->setEditing(false);

    EXPECT_EQ(watcher->events, (Events { "select a", "begin", "end" }));
    // The badge shows in describe() as the quoted title followed by the number in parentheses.
    EXPECT_NE(grid->describe().find("\"a\"(5)"), std::string::npos) << grid->describe();
}

}
