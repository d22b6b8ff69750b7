/*
 * Tests how the console draws a launcher grid and drives it. The fixture puts a kit::LauncherView,
 * with a delegate that records selections, under the window's root screen. Tests set the grid's
 * pages by title, then compare the rendered frame, run console commands and read the pages back as
 * titles. They cover the shown page as numbered tiles with badges and paging buttons, and edit
 * mode as every page listed with delete and move buttons. LauncherDrawer::moveByOne is checked
 * directly against a table of cases.
 */
#include "app/ConsoleFixture.h"

#include "console/drawers/LauncherDrawer.h"

#include "kit/ui/Button.h"
#include "kit/ui/LauncherView.h"

#include <gtest/gtest.h>

namespace {

// Hears the grid as the launcher screen would.
class GridListener : public kit::LauncherViewDelegate {
public:
    // Keeps the title of each tile the grid reports selected, in the order chosen, so tests can
    // compare it with the commands they ran.
    void launcherViewDidSelectItem(kit::LauncherView&, kit::LauncherItem& item) override { opened.push_back(item.title()); }
    std::vector<std::string> opened;
};

class LauncherDrawerTest : public ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        // The expected frames below are laid out for 80 columns.
        presenter_->setColumns(80);
        grid_ = std::make_shared<kit::LauncherView>(kit::Rect { 0, 0, 320, 400 });
        // listener_ is built by its member initialiser, so it already exists when SetUp hands it
        // to the grid.
        grid_->setDelegate(listener_);
        auto screen = std::make_shared<kit::ViewController>();
        screen->view()->addSubview(grid_);
        // The grid reaches the window only as a subview of this screen's view.
        window().setRootViewController(screen);
    }

    // Pages of tiles by title; "*" before a title makes it deletable.
    void setPages(std::vector<std::vector<std::string>> titles)
    {
        std::vector<kit::LauncherView::Page> pages;
        for (const auto& page : titles) {
            pages.emplace_back();
            for (const auto& title : page) {
                // A leading '*' marks the tile deletable and is stripped from its name, so
                // "*Support" becomes a deletable tile titled "Support".
                const bool deletable = title.front() == '*';
                const std::string name = deletable ? title.substr(1) : title;
                pages.back().push_back(kit::LauncherItem::make(name, "", "lk://" + name, deletable));
            }
        }
        grid_->setPages(std::move(pages));
    }

    // Gives the pages back in the same shape setPages takes, so an arrangement after a move or
    // delete compares directly with a literal.
    std::vector<std::vector<std::string>> titles() const
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& page : grid_->pages()) {
            out.emplace_back();
            for (const auto& tile : page)
                out.back().push_back(tile->title());
        }
        return out;
    }

    // at() throws std::out_of_range for a missing page or index instead of reading past the end.
    std::shared_ptr<kit::LauncherItem> tile(std::size_t page, std::size_t index) { return grid_->pages().at(page).at(index); }

    std::shared_ptr<kit::LauncherView> grid_;
    std::shared_ptr<GridListener> listener_ = std::make_shared<GridListener>();
};

TEST_F(LauncherDrawerTest, TheShownPageIsAGridOfNumberedTilesWithTheirBadges)
{
    // With three columns the four tiles of page 1 wrap into a row of three and a row of one.
    grid_->setColumnCount(3);
    setPages({ { "Forum Browser", "Settings", "*Support", "*Garden Club" }, { "*Retro" } });
    tile(0, 3)->setBadgeNumber(4);
    // Tiles on this page are f1 to f4, and the badge of 4 follows Garden Club's title. The
    // footer's Edit and next-page buttons take the next numbers, f5 and f6.
    EXPECT_EQ(frame(),
        "f1 Forum Browser         f2 Settings              f3 Support\n"
        "\n"
        "f4 Garden Club (4)\n"
        "\n"
        "f5[Edit]   Page 1 of 2 f6[>]\n");

    // Field 4 is Garden Club. Choosing a tile by number and by name both reach the delegate, in
    // that order.
    EXPECT_EQ(run("field 4"), "");
    EXPECT_EQ(run("press Settings"), "");
    EXPECT_EQ(listener_->opened, (std::vector<std::string> { "Garden Club", "Settings" }));

    EXPECT_EQ(run("press Next Page"), "");
    // Page 2 numbers again from f1, and it shows [<] where page 1 had [>].
    EXPECT_EQ(frame(), "f1 Retro\n\nf2[Edit]   Page 2 of 2 f3[<]\n");
}

TEST_F(LauncherDrawerTest, EditModeListsEveryPageWithCloseAndMoveButtons)
{
    setPages({ { "Forum Browser", "*Support" }, { "*Retro" } });
    EXPECT_EQ(run("press Edit"), "");
    EXPECT_TRUE(grid_->isEditing());
    // Editing numbers buttons across all pages, f1 to f6. The first tile has no [<] and the last
    // has no [>]. Forum Browser was not made deletable, so it has no [x].
    EXPECT_EQ(frame(),
        "Rearranging: delete with [x], move with [<] and [>], then press Done.\n"
        "Page 1\n"
        "  Forum Browser                                                      f1[>]\n"
        "  Support                                                f2[x] f3[<] f4[>]\n"
        "Page 2\n"
        "  Retro                                                        f5[x] f6[<]\n");

    // Support moves on, over the page's edge; then Retro goes.
    EXPECT_EQ(run("field 4"), "");
    // Field 4 is Support's [>]. As the last tile of page 1, it moves to the front of page 2.
    EXPECT_EQ(titles(), (std::vector<std::vector<std::string>> { { "Forum Browser" }, { "Support", "Retro" } }));
    // Draws the changed grid before the next command names a button on it.
    frame();
    EXPECT_EQ(run("press Delete Retro"), "");
    EXPECT_EQ(titles(), (std::vector<std::vector<std::string>> { { "Forum Browser" }, { "Support" } }));
    EXPECT_TRUE(listener_->opened.empty()) << "nothing opens while editing";
}

TEST_F(LauncherDrawerTest, MovingByOneCrossesPagesAndStopsAtTheEnds)
{
    // Each case starts from pages {A, B} and {C}, moves one tile one step, and gives whether it
    // moved and the pages after. For example, moving C back puts it at the end of page 1 and
    // leaves page 2 empty but present.
    struct Case {
        std::size_t page;
        std::size_t index;
        int direction;
        bool moved;
        std::vector<std::vector<std::string>> after;
    } cases[] = {
        { 0, 1, -1, true, { { "B", "A" }, { "C" } } },
        { 0, 0, -1, false, { { "A", "B" }, { "C" } } },
        { 0, 1, 1, true, { { "A" }, { "B", "C" } } },
        { 1, 0, -1, true, { { "A", "B", "C" }, {} } },
        { 1, 0, 1, false, { { "A", "B" }, { "C" } } },
    };
    for (const auto& c : cases) {
        setPages({ { "A", "B" }, { "C" } });
        // Editing is set for each move and cleared after it, so every case starts from the same
        // state.
        grid_->setEditing(true);
        EXPECT_EQ(console::LauncherDrawer::moveByOne(*grid_, tile(c.page, c.index), c.direction), c.moved);
        EXPECT_EQ(titles(), c.after) << c.page << "." << c.index << " by " << c.direction;
        grid_->setEditing(false);
    }
}

}
