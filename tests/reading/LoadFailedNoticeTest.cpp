/*
 * Checks that a screen whose first load timed out shows a retry notice, and that retrying sends
 * the command again and clears the notice. The fixture signs in and maps the forum, thread, post
 * and poll routes. The test then walks each route in turn: it makes the command time out,
 * dismisses the alert, finds the notice through noticeIn, queues a success reply and calls retry.
 */
#include "community/CommunityFixture.h"

#include "kit/ui/ErrorView.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "reading/PollTableViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using cqtest::FakeReply;

constexpr unsigned kSeed = 4711;

// The notice on the screen, wherever the screen puts it.
std::shared_ptr<kit::ErrorView> noticeIn(const std::shared_ptr<kit::View>& view)
{
    // A hidden view is skipped along with its whole subtree, so a notice under a hidden container
    // is never found.
    if (!view || view->isHidden())
        return nullptr;
    // An ErrorView counts only when its title is exactly this text; any other ErrorView is
    // searched through like a plain view.
    if (auto notice = std::dynamic_pointer_cast<kit::ErrorView>(view); notice && notice->title() == "The page could not be loaded.")
        return notice;
    for (const auto& sub : view->subviews())
        if (auto notice = noticeIn(sub))
            return notice;
    return nullptr;
}

class LoadFailedNoticeTest : public cqtest::CommunityFixture {
protected:
    void SetUp() override
    {
        CommunityFixture::SetUp();
        signIn("vb40", "1.8.0");
        mapStandardRoutes({ "lk://forumTableView/(initWithForumID:)", "lk://threadTableView/(initWithThreadID:)",
            "lk://postView/(initWithPostID:)" });
        cq::PollTableViewController::mapRoute(navigator(), kSeed, nullptr);
    }
};

// Screens with and without a pull of their own: each says its first load
// failed, and asking again sends the same command and takes the notice away
// once the reply comes.
TEST_F(LoadFailedNoticeTest, EveryScreenWhoseFirstLoadFailedSaysSoAndLoadsAgain)
{
    struct Case {
        const char* route;
        const char* command;
    };
    const Case cases[] = {
        { "lk://forumTableView/5", "get_forum" },
        { "lk://threadTableView/42", "get_thread" },
        { "lk://postView/11?title=Lens", "get_post" },
        { "lk://poll-4711/6", "get_poll" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        // Clearing first stops a success reply queued by the previous case from answering this
        // case's first load.
        transport().clearRepliesToCommand(c.command);
        transport().replyToCommand(c.command, FakeReply::timeOut());
        auto screen = open(c.route);
        runUntilIdle();
        ASSERT_TRUE(pressAlertButton("OK"));
        // The screen is read again after the alert closes, so the notice is looked for on whatever
        // is visible at that point.
        screen = visibleScreen();
        ASSERT_TRUE(screen);
        auto notice = noticeIn(screen->view());
        ASSERT_TRUE(notice) << describeScreens();
        ASSERT_TRUE(notice->canRetry());

        // The count is taken before retrying, so the check below proves the retry sent exactly one
        // more request.
        const auto sent = transport().requestsFor(c.command).size();
        // The reply is queued before retry so the repeated request gets a success.
        answer(c.command, R"({"success":true,"data":{}})");
        ASSERT_TRUE(notice->retry());
        runUntilIdle();
        EXPECT_EQ(transport().requestsFor(c.command).size(), sent + 1);
        EXPECT_FALSE(noticeIn(screen->view())) << describeScreens();
        // Going back leaves the navigator where it started, so the next case opens from the same
        // place.
        pressBack();
        runUntilIdle();
    }
}

}
