// The thread screen against the sample forum: the real client, its HTTP
// stack and the system clock read the 120-post lens thread to its last page.

#include "SampleForum.h"
#include "core/ForumScreenFixture.h"

#include "console/input/CommandInterpreter.h"
#include "console/input/ConsoleActions.h"
#include "console/presenter/Presenter.h"
#include "core/PageTabStrip.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/TableView.h"
#include "kit/ui/Window.h"
#include "reading/ForumTableViewController.h"
#include "rows/PostTableItem.h"
#include "reading/ThreadTableViewController.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using cq::ThreadTableViewController;
using sample::SampleForum;

// Fixture that runs the thread screens against a live sample forum over loopback; each test starts
// its own server on a free port and stops it in TearDown.
class ThreadOverLoopbackTest : public cqtest::ForumScreenFixture {
protected:
    // Order matters: the forum must be running before its URL is cached in the hub, and the page
    // settings must be in defaults before readPreferences picks them up. With 20 posts per page
    // the 120-post thread comes to 6 pages, as the tests expect.
    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        SampleForum::Options options;
        options.platform = "vb40";
        forum_ = std::make_unique<SampleForum>(options);
        forum_->start(0);
        // Clearing the transport and setting the system clock make requests go to the loopback
        // server and let waits pass in real time.
        kit::HttpClient::shared().setTransport(nullptr);
        kit::RunLoop::main().setClock(std::make_shared<kit::SystemClock>());
        ASSERT_TRUE(hub().cacheForumInfo(kForumID, "Sample", forum_->forumURL(), std::nullopt, std::nullopt));
        hub().setForumPlatform("vb40");
        hub().setForumVersion("1.8.0");
        defaults().setObject("CQ_POSTS_PER_PAGE", 20);
        defaults().setObject("CQ_JUMP_TO_WHERE", 2);
        hub().readPreferences();
        mapStandardRoutes({ "lk://forumTableView/(initWithForumID:)", "lk://threadTableView/(initWithThreadID:)", "*" });
    }

    // The forum is stopped only after the fixture's screens are torn down.
    void TearDown() override
    {
        // Closing the client's connections lets the server stop at once.
        kit::HttpClient::resetShared();
        ForumScreenFixture::TearDown();
        if (forum_) {
            forum_->stop();
        }
    }

    // Pumps the main run loop until the screen has loaded and is not loading a list; false if that
    // takes longer than 20 seconds.
    template <typename Screen>
    bool settle(const std::shared_ptr<Screen>& screen)
    {
        return kit::RunLoop::main().runUntil([&] { return screen->loaded() && !screen->isLoadingList(); }, 20);
    }

    // The 120-post lens thread, opened from its forum at its first page.
    std::shared_ptr<ThreadTableViewController> openLensThread()
    {
        // Returns null on any failed step, so the caller's ASSERT can print describeScreens. The
        // thread is found by its exact title in the forum's list. The loop does not break, so if
        // two threads had that title the last one would be opened.
        open("lk://forumTableView/21");
        auto forum = topScreen<cq::ForumTableViewController>();
        if (!forum || !settle(forum))
            return nullptr;
        std::string threadID;
        for (const auto& thread : forum->threadData()) {
            if (thread["thread_title"].stringValue() == "The big lens thread: ask anything") {
                threadID = thread["thread_id"].stringValue();
            }
        }
        if (threadID.empty())
            return nullptr;
        // The percent-encoded title travels with the URL; the postView test later expects the same
        // encoded title in its URL.
        open("lk://threadTableView/" + threadID + "?title=The%20big%20lens%20thread");
        auto screen = topScreen<ThreadTableViewController>();
        return screen && settle(screen) ? screen : nullptr;
    }

    std::unique_ptr<SampleForum> forum_;
};

// Reads all six pages in turn. The set of post IDs catches any post shown on two pages, because a
// repeat would leave fewer than 120 distinct IDs.
TEST_F(ThreadOverLoopbackTest, TheLensThreadIsReadFromItsForumToItsLastPage)
{
    auto screen = openLensThread();
    ASSERT_TRUE(screen) << describeScreens();
    EXPECT_EQ(screen->totalPosts(), 120);
    EXPECT_EQ(screen->pageCount(), 6);
    ASSERT_TRUE(screen->headerBar());

    std::set<std::string> seen;
    for (int page = 1;; ++page) {
        ASSERT_EQ(screen->currentPage(), page);
        EXPECT_EQ(screen->threadData().size(), 20u);
        for (const auto& post : screen->threadData()) {
            seen.insert(post["post_id"].stringValue());
        }
        if (page == screen->pageCount()) {
            break;
        }
        screen->loadNextPage();
        ASSERT_TRUE(settle(screen)) << describeScreens();
    }
    EXPECT_EQ(seen.size(), 120u);
    EXPECT_EQ(rowTexts(0).back(), "You are on page 6 of 6.\nThere are 120 posts in this thread.");

    // The strip takes the reader straight back to the first page.
    screen->pageChanged(*screen->headerBar(), 1);
    ASSERT_TRUE(settle(screen));
    EXPECT_EQ(screen->currentPage(), 1);
    EXPECT_EQ(screen->threadData()[0]["title"].stringValue(), "The big lens thread: ask anything");
}

// The thread as the terminal shows it, through the console's commands.
class ThreadInTheConsoleTest : public ThreadOverLoopbackTest {
protected:
    // Adds the postView route so that "view" can open a post, and drives the screen through a
    // presenter 80 columns wide.
    void SetUp() override
    {
        ThreadOverLoopbackTest::SetUp();
        mapStandardRoutes({ "lk://postView/(initWithPostID:)" });
        presenter_ = std::make_unique<console::Presenter>(kit::Window::shared());
        presenter_->setColumns(80);
        // As on a terminal of 24 lines: only the rows near the cursor are drawn.
        presenter_->setViewportHeight(18);
        actions_ = std::make_unique<console::ConsoleActions>(*presenter_);
        commands_ = std::make_unique<console::CommandInterpreter>(*actions_);
    }

    // The three objects are created with references to one another, so they are destroyed in
    // reverse order, and all before the base TearDown.
    void TearDown() override
    {
        commands_.reset();
        actions_.reset();
        presenter_.reset();
        ThreadOverLoopbackTest::TearDown();
    }

    // Renders first so the command acts on the current frame. Returns the command's message, which
    // the tests expect to be empty when the command is accepted.
    std::string run(const std::string& command)
    {
        presenter_->render();
        return commands_->execute(command).message;
    }

    // The number of the first row showing a post.
    int firstPostRow()
    {
        const auto& frame = presenter_->render();
        auto table = frame.table.lock();
        for (int n = 1; table && n <= frame.rowCount(); ++n)
            if (std::dynamic_pointer_cast<cq::PostTableItem>(table->objectAtIndexPath(*frame.indexPathOfRow(n))))
                return n;
        return 0;
    }

    std::unique_ptr<console::Presenter> presenter_;
    std::unique_ptr<console::ConsoleActions> actions_;
    std::unique_ptr<console::CommandInterpreter> commands_;
};

TEST_F(ThreadInTheConsoleTest, TappingAPostsTextOpensThePostOnItsOwn)
{
    auto screen = openLensThread();
    ASSERT_TRUE(screen) << describeScreens();
    const int row = firstPostRow();
    ASSERT_GT(row, 0);
    const std::string postID = screen->threadData()[0]["post_id"].stringValue();

    // The row as a whole is its header: the button bar comes up, nothing opens.
    EXPECT_EQ(run("open " + std::to_string(row)), "");
    EXPECT_EQ(run("open " + std::to_string(row)), "");
    ASSERT_TRUE(navigator().lastOpen());
    EXPECT_TRUE(navigator().lastOpen()->url.starts_with("lk://threadTableView/"));

    EXPECT_EQ(run("view " + std::to_string(row)), "");
    ASSERT_TRUE(navigator().lastOpen());
    EXPECT_TRUE(navigator().lastOpen()->url.starts_with("lk://postView/" + postID + "?title=The%20big%20lens%20thread"))
        << navigator().lastOpen()->url;
}

TEST_F(ThreadInTheConsoleTest, ANewPageIsReadFromItsTop)
{
    auto screen = openLensThread();
    ASSERT_TRUE(screen) << describeScreens();
    presenter_->render();
    // The row count is taken before any paging; the tests rely on page 2 putting its pager on the
    // same last row.
    const int last = presenter_->frame().rowCount();
    // The first page's pager holds Next Page alone: Enter on its row presses it.
    ASSERT_EQ(run("row " + std::to_string(last)), "");
    ASSERT_EQ(run("open"), "");
    ASSERT_TRUE(settle(screen));
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_EQ(presenter_->render().cursor, 1);

    ASSERT_EQ(run("row " + std::to_string(last)), "");
    EXPECT_EQ(run("next"), "");
    ASSERT_TRUE(settle(screen));
    EXPECT_EQ(screen->currentPage(), 3);
    EXPECT_EQ(presenter_->render().cursor, 1);
    EXPECT_EQ(run("previous"), "");
    ASSERT_TRUE(settle(screen));
    EXPECT_EQ(screen->currentPage(), 2);
}

TEST_F(ThreadInTheConsoleTest, ALinkKeepsItsNumberWhileThePageScrolls)
{
    auto screen = openLensThread();
    ASSERT_TRUE(screen) << describeScreens();
    // Every link of the page, as line mode numbers them, all rows drawn.
    presenter_->setViewportHeight(0);
    std::vector<std::string> all;
    for (const auto& link : presenter_->render().links)
        all.push_back(link.url);
    ASSERT_GT(all.size(), 10u);

    presenter_->setViewportHeight(18);
    ASSERT_EQ(run("row " + std::to_string(presenter_->render().rowCount())), "");
    const auto& frame = presenter_->render();
    ASSERT_EQ(frame.links.size(), all.size());
    // Links on rows off the screen keep their place in the list but have an empty URL and no
    // follow. The drawn links must match the full list index by index, and there must be some of
    // them but fewer than all.
    int drawn = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (frame.links[i].url.empty() && !frame.links[i].follow)
            continue;
        ++drawn;
        EXPECT_EQ(frame.links[i].url, all[i]) << "link " << i + 1;
    }
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, static_cast<int>(all.size()));
    // The cursor is on the last row, so link 1 is on a row above the viewport.
    EXPECT_EQ(run("link 1"), "link 1 is above the screen: move up to it");
}

}
