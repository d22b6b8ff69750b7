// The thread screen against the sample forum: the real client, its HTTP
// stack and the system clock read the 120-post lens thread to its last page.

#include "SampleForum.h"
#include "core/ForumScreenFixture.h"

#include "core/PageTabStrip.h"
#include "kit/net/HttpClient.h"
#include "reading/ForumTableViewController.h"
#include "reading/ThreadTableViewController.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using cq::ThreadTableViewController;
using sample::SampleForum;

class ThreadOverLoopbackTest : public cqtest::ForumScreenFixture {
protected:
    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        SampleForum::Options options;
        options.platform = "vb40";
        forum_ = std::make_unique<SampleForum>(options);
        forum_->start(0);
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

    void TearDown() override
    {
        // Closing the client's connections lets the server stop at once.
        kit::HttpClient::resetShared();
        ForumScreenFixture::TearDown();
        if (forum_) {
            forum_->stop();
        }
    }

    template <typename Screen>
    bool settle(const std::shared_ptr<Screen>& screen)
    {
        return kit::RunLoop::main().runUntil([&] { return screen->loaded() && !screen->isLoadingList(); }, 20);
    }

    std::unique_ptr<SampleForum> forum_;
};

TEST_F(ThreadOverLoopbackTest, TheLensThreadIsReadFromItsForumToItsLastPage)
{
    open("lk://forumTableView/21");
    auto forum = topScreen<cq::ForumTableViewController>();
    ASSERT_TRUE(forum && settle(forum)) << describeScreens();
    std::string threadID;
    for (const auto& thread : forum->threadData()) {
        if (thread["thread_title"].stringValue() == "The big lens thread: ask anything") {
            threadID = thread["thread_id"].stringValue();
        }
    }
    ASSERT_FALSE(threadID.empty()) << describeScreens();

    open("lk://threadTableView/" + threadID + "?title=The%20big%20lens%20thread");
    auto screen = topScreen<ThreadTableViewController>();
    ASSERT_TRUE(screen && settle(screen)) << describeScreens();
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

}
