/*
 * Tests the thread screen through the forum screen fixture. Most tests script replies per command
 * on the fake transport, open a thread URL, run the event loop until idle, and then check the sent
 * form fields, the page state, the table rows and the alerts. Helpers find the pager row as the
 * last row of section 0, read its buttons and count the requests sent. Looping tests press back
 * and run until idle after each case, so every case opens a fresh screen and its checks see only
 * that screen's requests.
 */
#include "core/ForumScreenFixture.h"

#include "core/ButtonTableItem.h"
#include "core/PageTabStrip.h"
#include "core/PhotoViewController.h"
#include "kit/base/Json.h"
#include "kit/ui/ActivityLabel.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Popover.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"
#include "reading/ForumTableViewController.h"
#include "rows/LKThumbViewWithDefault.h"
#include "rows/PostTableItemCell.h"
#include "reading/LoginPopupViewController.h"
#include "reading/PollTableViewController.h"
#include "rows/PostTableItem.h"
#include "rows/ThreadSummaryTableItem.h"
#include "reading/ThreadTableViewController.h"

#include <string>
#include <vector>

namespace {

using cq::ThreadTableViewController;
using cqtest::FakeReply;

// A reply of `count` posts numbered from `first`, "total_posts" and, when
// given, the page served.
std::string postsReply(int first, int count, int total, std::optional<int> page = std::nullopt, const std::string& extra = "")
{
    // Posts are joined with commas, and a separator is added only once `posts` is non-empty. For
    // example, postsReply(16, 2, 40, 2) yields posts 16 and 17, followed by
    // `,"total_posts":40,"page":2`.
    std::string posts;
    for (int id = first; id < first + count; ++id) {
        posts += std::string(posts.empty() ? "" : ",") + R"({"post_id":")" + std::to_string(id)
            + R"(","forum_id":"12","forum_title":"Off Topic","username":"Olaf","text":"Post )" + std::to_string(id) + "\"}";
    }
    // The data object stays open here, so `page` and `extra` land inside it before the two closing
    // braces end data and the reply.
    std::string data = R"({"posts":[)" + posts + R"(],"total_posts":)" + std::to_string(total);
    if (page) {
        data += R"(,"page":)" + std::to_string(*page);
    }
    // `extra` is spliced in before those braces. A caller can pass text such as `},"ads":5,"x":{`
    // to close data early, add a top-level key, and open a throwaway object that absorbs the
    // trailing braces.
    return R"({"success":true,"data":)" + data + extra + "}}";
}

// Shared setup and readers for the thread screen tests. Every helper reads the currently visible
// table, so a helper used after a screen change sees the new screen.
class ThreadScreenTest : public cqtest::ForumScreenFixture {
protected:
    // Every test starts with the thread, forum and photo routes, a catch-all "*" pattern, 15 posts
    // per page and jump value 2. That is why most expected requests carry perpage "15", and page
    // "1" when nothing overrides it.
    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        mapStandardRoutes({ "lk://threadTableView/(initWithThreadID:)", "lk://forumTableView/(initWithForumID:)", "lk://photoView", "*" });
        hub().setForumPlatform("vb40");
        hub().setForumVersion("1.8.0");
        setPreference("CQ_POSTS_PER_PAGE", 15);
        setPreference("CQ_JUMP_TO_WHERE", 2);
    }

    // The value goes into the defaults and the hub then rereads its preferences, so the next
    // screen opened sees it. Changing only the defaults is not shown to reach the hub.
    void setPreference(const char* key, kit::Value value)
    {
        defaults().setObject(key, std::move(value));
        hub().readPreferences();
    }

    // Runs until idle so the scripted reply has been handled before returning. The result is null
    // when the top screen is not a thread screen, for example while a prompt covers it.
    std::shared_ptr<ThreadTableViewController> openThread(std::string_view url)
    {
        open(url);
        runUntilIdle();
        return topScreen<ThreadTableViewController>();
    }

    // Null when nothing has been sent since the requests were last cleared.
    const cqtest::FakeRequest* lastLoad()
    {
        return transport().lastRequest();
    }

    // The pager is the last row of section 0. This returns null for a missing or empty table, or
    // when that row is not a button row.
    std::shared_ptr<cq::ButtonTableItem> pager()
    {
        auto table = visibleTable();
        if (!table || table->numberOfSections() == 0 || table->numberOfRowsInSection(0) == 0) {
            return nullptr;
        }
        return std::dynamic_pointer_cast<cq::ButtonTableItem>(table->objectAtIndexPath({ 0, table->numberOfRowsInSection(0) - 1 }));
    }

    // Left button first, then right. A missing side is skipped, so the first of several pages
    // yields only "Next Page".
    std::vector<std::string> pagerButtons()
    {
        auto row = pager();
        std::vector<std::string> out;
        if (row && row->lButtonText()) {
            out.push_back(*row->lButtonText());
        }
        if (row && row->rButtonText()) {
            out.push_back(*row->rButtonText());
        }
        return out;
    }

    // Counts every request kept by the transport, so comparing two counts shows whether a call
    // sent anything.
    std::size_t sentCount() { return transport().requests().size(); }

    // A button of the pager row, the table's last.
    bool pressPagerButton(std::string_view title)
    {
        // Scrolls the last row into view before pressing by title, so the pager's buttons are the
        // ones on screen when they are looked up.
        auto table = visibleTable();
        if (table && table->numberOfSections() > 0 && table->numberOfRowsInSection(0) > 0) {
            table->scrollToRowAtIndexPath({ 0, table->numberOfRowsInSection(0) - 1 }, kit::TableViewScrollPosition::Bottom, false);
        }
        return pressButton(title);
    }
};

// The first request depends on the URL's role flags, the jump preference and the signatures
// preference. Field order is part of the expectation.
TEST_F(ThreadScreenTest, TheFirstRequestSendsTheRolesFieldsInOrder)
{
    // A URL and its preferences, with the exact ordered fields its first load must send.
    struct Case {
        const char* url;
        int jumpTo;
        bool signatures;
        Fields fields;
    };
    // Jump 2 asks for page 1 and jump 0 for page 0. A valid gotopost puts postid before threadid
    // with page 0, unless firstpage=1 forces page 1. A gotopost that does not decode to a plain
    // number adds no postid, and the jump value's page is used. Announcements send forumid and
    // announcementid without paging. announcement=0 is a normal thread, and conversation=1 wins
    // over cms=0. Only the thread command gains "signature".
    const std::vector<Case> cases {
        { "lk://threadTableView/42", 1, false, { { "cmd", "get_thread" }, { "threadid", "42" }, { "perpage", "15" }, { "page", "7571719" } } },
        { "lk://threadTableView/42", 2, true,
            { { "cmd", "get_thread" }, { "threadid", "42" }, { "perpage", "15" }, { "page", "1" }, { "signature", "1" } } },
        { "lk://threadTableView/42", 3, false, { { "cmd", "get_thread" }, { "threadid", "42" }, { "perpage", "15" }, { "page", "9999999" } } },
        { "lk://threadTableView/42", 0, false, { { "cmd", "get_thread" }, { "threadid", "42" }, { "perpage", "15" }, { "page", "0" } } },
        { "lk://threadTableView/42?gotopost=9", 3, false,
            { { "cmd", "get_thread" }, { "postid", "9" }, { "threadid", "42" }, { "perpage", "15" }, { "page", "0" } } },
        { "lk://threadTableView/42?gotopost=9&firstpage=1", 3, false,
            { { "cmd", "get_thread" }, { "postid", "9" }, { "threadid", "42" }, { "perpage", "15" }, { "page", "1" } } },
        { "lk://threadTableView/42?gotopost=9%26cmd%3Dlogout", 3, false,
            { { "cmd", "get_thread" }, { "threadid", "42" }, { "perpage", "15" }, { "page", "9999999" } } },
        { "lk://threadTableView/42?firstpage=1", 3, false, { { "cmd", "get_thread" }, { "threadid", "42" }, { "perpage", "15" }, { "page", "1" } } },
        { "lk://threadTableView/7?announcement=1&announcementid=3", 1, true,
            { { "cmd", "get_announcement" }, { "forumid", "7" }, { "announcementid", "3" } } },
        { "lk://threadTableView/7?announcement=0", 2, false, { { "cmd", "get_thread" }, { "threadid", "7" }, { "perpage", "15" }, { "page", "1" } } },
        { "lk://threadTableView/5?cms=1", 1, true, { { "cmd", "get_cms_article" }, { "articleid", "5" }, { "perpage", "15" }, { "page", "0" } } },
        { "lk://threadTableView/6?conversation=1", 1, true,
            { { "cmd", "get_conversation" }, { "conversationid", "6" }, { "perpage", "15" }, { "page", "7571719" } } },
        { "lk://threadTableView/6?cms=0&conversation=1", 3, false,
            { { "cmd", "get_conversation" }, { "conversationid", "6" }, { "perpage", "15" }, { "page", "9999999" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        setPreference("CQ_JUMP_TO_WHERE", c.jumpTo);
        setPreference("CQ_SHOW_SIGNATURES", c.signatures);
        // Clearing makes lastLoad this case's own request rather than one left from the previous
        // case.
        transport().clearRequests();
        // No runUntilIdle here: the request is already recorded when open returns, so its fields
        // are checked before any reply is handled.
        open(c.url);
        ASSERT_NE(lastLoad(), nullptr);
        EXPECT_EQ(lastLoad()->formFields(), c.fields);
        EXPECT_EQ(lastLoad()->url, kRequestURL);
        // Closing the screen keeps its pending load from mixing into the next case.
        pressBack();
        runUntilIdle();
    }
}

// Non-numeric, negative and zero ids are refused by the navigator, and no request leaves for any
// of them.
TEST_F(ThreadScreenTest, AnIdThatIsNoWholeNumberOpensNothing)
{
    for (const char* url : { "lk://threadTableView/abc", "lk://threadTableView/-3", "lk://threadTableView/0" }) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(navigator().open(url));
    }
    EXPECT_TRUE(transport().requests().empty());
}

// The reply's page becomes current, and it is clamped to the page count. 40 posts at 15 per page
// gives 3 pages. Page 0 becomes 1, page 12 becomes 3, and a reply without a page keeps what the
// jump gave: 3 for jump 3 and 1 for jump 0.
TEST_F(ThreadScreenTest, TheRepliesPageReplacesTheJumpValueAndStaysWithinTheThread)
{
    struct Case {
        int jumpTo;
        std::string reply;
        int page;
    };
    const std::vector<Case> cases {
        { 1, postsReply(16, 15, 40, 2), 2 },
        { 3, postsReply(31, 10, 40), 3 },
        { 1, postsReply(1, 15, 40, 0), 1 },
        { 2, postsReply(1, 15, 40, 12), 3 },
        { 0, postsReply(1, 15, 40), 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        setPreference("CQ_JUMP_TO_WHERE", c.jumpTo);
        // Each case must see only its own reply, not one queued by an earlier case.
        transport().clearRepliesToCommand("get_thread");
        transport().replyToCommand("get_thread", FakeReply::json(c.reply));
        auto screen = openThread("lk://threadTableView/42");
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->currentPage(), c.page);
        EXPECT_EQ(screen->pageCount(), 3);
        pressBack();
        runUntilIdle();
    }
}

// A stored page size of 0 is treated as 1. Three posts then give 3 pages, and page 2 of 3 shows
// both pager buttons.
TEST_F(ThreadScreenTest, APageSizeOfZeroCountsAsOne)
{
    setPreference("CQ_POSTS_PER_PAGE", 0);
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 1, 3, 2)));
    auto screen = openThread("lk://threadTableView/42");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->perPage(), 1);
    EXPECT_EQ(screen->pageCount(), 3);
    EXPECT_EQ(pagerButtons(), (std::vector<std::string> { "Previous Page", "Next Page" }));
}

// The reply's flags set the rights. canpost alone also allows attaching, and canattach stands on
// its own even when posting is refused. A guest gets neither right, whatever the reply says.
TEST_F(ThreadScreenTest, RepliesSetTheRightsAndGuestsNeverPost)
{
    struct Case {
        bool signedIn;
        const char* extra;
        bool canPost;
        bool canAttach;
    };
    // Each case gives the login state, the flags spliced into data, and the rights expected after
    // the page arrives.
    for (const auto& c : std::vector<Case> { { true, R"(,"canpost":true)", true, true }, { true, R"(,"canpost":true,"canattach":false)", true, false },
             { true, R"(,"canpost":false,"canattach":true)", false, true }, { false, R"(,"canpost":true,"canattach":true)", false, false } }) {
        SCOPED_TRACE(c.extra);
        hub().setLoggedIn(c.signedIn);
        transport().clearRepliesToCommand("get_thread");
        transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 2, 2, 1, c.extra)));
        auto screen = openThread("lk://threadTableView/42");
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->canPost(), c.canPost);
        EXPECT_EQ(screen->canAttach(), c.canAttach);
        pressBack();
        runUntilIdle();
    }
}

// The page strip is the table header only when there are at least two pages. Its selected tab is
// the zero-based current page. The pager caption names the page and the total, using the role's
// noun and a singular for one item. For example, 45 posts at 15 per page is 3 pages, and page 2
// has both buttons.
TEST_F(ThreadScreenTest, TheStripShowsOnlyWhenThereIsMoreThanOnePageAndThePagerRowNamesThePage)
{
    struct Case {
        std::string url;
        std::string reply;
        bool strip;
        std::vector<std::string> buttons;
        std::string caption;
    };
    const std::vector<Case> cases {
        { "lk://threadTableView/42", postsReply(16, 15, 30, 2), true, { "Previous Page" },
            "You are on page 2 of 2.\nThere are 30 posts in this thread." },
        { "lk://threadTableView/42", postsReply(1, 15, 30, 1), true, { "Next Page" }, "You are on page 1 of 2.\nThere are 30 posts in this thread." },
        { "lk://threadTableView/42", postsReply(16, 15, 45, 2), true, { "Previous Page", "Next Page" },
            "You are on page 2 of 3.\nThere are 45 posts in this thread." },
        { "lk://threadTableView/42", postsReply(1, 15, 15, 1), false, {}, "You are on page 1 of 1.\nThere are 15 posts in this thread." },
        { "lk://threadTableView/5?cms=1", postsReply(1, 1, 0, 1), false, {}, "You are on page 1 of 1.\nThere are 0 comments for this article." },
        { "lk://threadTableView/6?conversation=1", postsReply(1, 1, 1, 1), false, {},
            "You are on page 1 of 1.\nThere is 1 message in this conversation." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " " + c.reply);
        // The same reply is scripted for all three commands, so whichever command the URL's role
        // sends gets it.
        for (const char* cmd : { "get_thread", "get_cms_article", "get_conversation" }) {
            transport().clearRepliesToCommand(cmd);
            transport().replyToCommand(cmd, FakeReply::json(c.reply));
        }
        auto screen = openThread(c.url);
        ASSERT_TRUE(screen);
        auto header = screen->tableView()->tableHeaderView();
        EXPECT_EQ(header != nullptr, c.strip);
        if (c.strip) {
            // The header shown must be the screen's own strip, not some other view.
            EXPECT_EQ(header, screen->headerBar());
            EXPECT_EQ(screen->headerBar()->selectedTabIndex(), screen->currentPage() - 1);
        }
        EXPECT_EQ(pagerButtons(), c.buttons);
        // Every case, even a single page, still has a pager row carrying the caption.
        ASSERT_TRUE(pager());
        EXPECT_EQ(pager()->caption().value_or(""), c.caption);
        pressBack();
        runUntilIdle();
    }
}

// With no posts and a total of 0, section 0 has no rows at all, not even the pager.
TEST_F(ThreadScreenTest, APageWithoutPostsShowsNoRows)
{
    transport().replyToCommand("get_thread", FakeReply::json(R"({"success":true,"data":{"posts":[],"total_posts":0}})"));
    auto screen = openThread("lk://threadTableView/42");
    ASSERT_TRUE(screen);
    EXPECT_TRUE(rowTexts(0).empty());
}

// A page becomes current only when its reply arrives. A failed load leaves the current page, the
// strip selection and the loading view as they were before.
TEST_F(ThreadScreenTest, PagesLoadFromThePagerAndTheStripAndBecomeCurrentOnlyWhenTheyArrive)
{
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 15, 45, 1)));
    auto screen = openThread("lk://threadTableView/42");
    ASSERT_TRUE(screen);

    // Previous on the first page sends nothing.
    const auto before = sentCount();
    // On page 1 there is no previous page, so the request count must not move.
    screen->loadPreviousPage();
    EXPECT_EQ(sentCount(), before);

    transport().clearRepliesToCommand("get_thread");
    // From here on every get_thread fails, so both the pager and the strip loads below end in an
    // alert.
    transport().replyToCommand("get_thread", FakeReply::connectionFailure("down", true));
    ASSERT_TRUE(pressPagerButton("Next Page"));
    ASSERT_NE(lastLoad(), nullptr);
    EXPECT_EQ(lastLoad()->formFields(),
        (Fields { { "cmd", "get_thread" }, { "threadid", "42" }, { "perpage", "15" }, { "page", "2" } }));
    runUntilIdle();
    // The failure alert must be dismissed before the screen's state is checked.
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_EQ(screen->currentPage(), 1) << "a page that never came is not the current page";
    EXPECT_FALSE(screen->loadingView()) << "the activity view stops after an error";

    // The strip asked for page 3 and the load failed: it shows page 1 again.
    ASSERT_TRUE(screen->headerBar()->tapTab(2));
    runUntilIdle();
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_EQ(screen->headerBar()->selectedTabIndex(), 0);

    transport().clearRepliesToCommand("get_thread");
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(31, 15, 45, 3)));
    ASSERT_TRUE(screen->headerBar()->tapTab(2));
    // The loading view shows while the request is pending, before the loop delivers the reply.
    EXPECT_TRUE(screen->loadingView());
    runUntilIdle();
    EXPECT_EQ(screen->currentPage(), 3);
    EXPECT_EQ(screen->headerBar()->selectedTabIndex(), 2);
    // Page 3 of 3 has only a previous page.
    EXPECT_EQ(pagerButtons(), (std::vector<std::string> { "Previous Page" }));

    // Next on the last page sends nothing.
    const auto atEnd = sentCount();
    // On the last page there is no next page to send for.
    screen->loadNextPage();
    EXPECT_EQ(sentCount(), atEnd);
}

// One post per page with 40 posts gives 40 pages, so the strip holds a "..." tab that asks which
// page to open. Cancelling that prompt sends nothing and leaves tab 0 selected.
TEST_F(ThreadScreenTest, CancellingTheJumpPromptLoadsNothing)
{
    setPreference("CQ_POSTS_PER_PAGE", 1);
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 1, 40, 1)));
    auto screen = openThread("lk://threadTableView/42");
    ASSERT_TRUE(screen);
    // The position of the "..." tab depends on the strip's layout, so it is looked up by title
    // rather than fixed.
    const auto& items = screen->headerBar()->items();
    const auto dots = std::find_if(items.begin(), items.end(), [](const auto& item) { return item->title() == "..."; });
    ASSERT_NE(dots, items.end());
    const auto before = sentCount();
    ASSERT_TRUE(screen->headerBar()->tapTab(static_cast<int>(dots - items.begin())));
    ASSERT_TRUE(pressAlertButton("Cancel"));
    runUntilIdle();
    EXPECT_EQ(sentCount(), before);
    EXPECT_EQ(screen->headerBar()->selectedTabIndex(), 0);
}

// Reloads and page changes reuse the command and ids of the screen's role, not get_thread.
TEST_F(ThreadScreenTest, ReloadsAndPagesResendTheRolesCommand)
{
    transport().replyToCommand("get_announcement", FakeReply::json(postsReply(1, 1, 1, 1)));
    auto screen = openThread("lk://threadTableView/7?announcement=1&announcementid=3");
    ASSERT_TRUE(screen);
    // Announcements are not paged, so no strip is built.
    EXPECT_FALSE(screen->headerBar()) << "an announcement has no page strip";
    screen->reloadPressed();
    EXPECT_EQ(lastLoad()->formFields(), (Fields { { "cmd", "get_announcement" }, { "forumid", "7" }, { "announcementid", "3" } }));
    runUntilIdle();
    pressBack();
    runUntilIdle();

    transport().replyToCommand("get_conversation", FakeReply::json(postsReply(1, 15, 30, 1)));
    screen = openThread("lk://threadTableView/6?conversation=1");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(pressPagerButton("Next Page"));
    // Moving to page 2 keeps the conversation command and id.
    EXPECT_EQ(lastLoad()->formFields(), (Fields { { "cmd", "get_conversation" }, { "conversationid", "6" }, { "perpage", "15" }, { "page", "2" } }));
    runUntilIdle();
    // The scripted reply for page 2 still says page 1, and the reply's page becomes current. The
    // reload therefore asks for page 1.
    screen->reloadPressed();
    EXPECT_EQ(lastLoad()->formFields(), (Fields { { "cmd", "get_conversation" }, { "conversationid", "6" }, { "perpage", "15" }, { "page", "1" } }));
}

// A pull reloads the page now shown rather than repeating the jump. gotopost=20 landed on page 2,
// so the pull sends page 2 with no postid but keeps the signature field.
TEST_F(ThreadScreenTest, APulledThreadReloadsThePageShown)
{
    setPreference("CQ_SHOW_SIGNATURES", true);
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(16, 15, 30, 2)));
    auto screen = openThread("lk://threadTableView/42?gotopost=20");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(pullToRefresh());
    EXPECT_EQ(lastLoad()->formFields(),
        (Fields { { "cmd", "get_thread" }, { "threadid", "42" }, { "perpage", "15" }, { "page", "2" }, { "signature", "1" } }));
}

// Replies are served in queue order: first a password refusal (code 54), then the page. The
// password typed at the prompt goes on the retried request and on every later load. A refusal that
// comes after the prompt has been shown is not asked again; it alerts and closes the screen.
TEST_F(ThreadScreenTest, ThePasswordRoadAsksOnceAndKeepsThePassword)
{
    transport().replyToCommand("get_thread", FakeReply::json(R"({"success":false,"code":54,"message":"Password"})"));
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 15, 30, 1)));
    // The screen is taken from open itself, because once idle the prompt covers it and topScreen
    // would not return the thread screen.
    auto screen = std::dynamic_pointer_cast<ThreadTableViewController>(open("lk://threadTableView/42"));
    runUntilIdle();
    ASSERT_TRUE(screen);
    auto prompt = std::dynamic_pointer_cast<cq::LoginPopupViewController>(visibleScreen());
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(typeInto(prompt->password(), "letmein"));
    prompt->donePressed();
    runUntilIdle();
    // The second get_thread request is the retry, with the password placed after threadid.
    EXPECT_EQ(transport().requestsFor("get_thread").at(1).formFields(),
        (Fields { { "cmd", "get_thread" }, { "threadid", "42" }, { "password", "letmein" }, { "perpage", "15" }, { "page", "1" } }));
    EXPECT_TRUE(screen->hasPromptedForPassword());
    EXPECT_EQ(screen->currentPage(), 1);

    // Every later load carries it.
    ASSERT_TRUE(pressPagerButton("Next Page"));
    EXPECT_EQ(lastLoad()->field("password"), "letmein");
    runUntilIdle();
    screen->reloadPressed();
    EXPECT_EQ(lastLoad()->field("password"), "letmein");
    runUntilIdle();

    // A refusal after the password was given: the screen closes.
    transport().clearRepliesToCommand("get_thread");
    transport().replyToCommand("get_thread", FakeReply::json(R"({"success":false,"code":54,"message":"Password"})"));
    screen->reloadPressed();
    runUntilIdle();
    ASSERT_TRUE(window().topAlert());
    EXPECT_EQ(window().topAlert()->message(), "Incorrect password specified.");
    ASSERT_TRUE(pressAlertButton("OK"));
    runUntilIdle();
    // Once the alert is dismissed, the thread screen is gone and the base screen shows.
    EXPECT_TRUE(std::dynamic_pointer_cast<cqtest::BaseScreen>(visibleScreen()));
}

// Cancelling the password prompt closes the article screen, and no second get_cms_article is sent.
TEST_F(ThreadScreenTest, ACancelledPasswordPromptClosesTheScreen)
{
    transport().replyToCommand("get_cms_article", FakeReply::json(R"({"success":false,"code":54,"message":"Password"})"));
    open("lk://threadTableView/5?cms=1");
    runUntilIdle();
    auto prompt = std::dynamic_pointer_cast<cq::LoginPopupViewController>(visibleScreen());
    ASSERT_TRUE(prompt);
    prompt->cancelPressed();
    runUntilIdle();
    EXPECT_TRUE(std::dynamic_pointer_cast<cqtest::BaseScreen>(visibleScreen()));
    EXPECT_EQ(transport().requestsFor("get_cms_article").size(), 1u);
}

// A connection failure is retried once on its own, so the queued page arrives on the second
// request. A non-JSON body alerts "Parse Error", and a refused reply alerts "Error" with the
// server's message. Both stop the loading view.
TEST_F(ThreadScreenTest, FailuresShowTheirAlertsAndAConnectionFailureIsRepeatedOnce)
{
    transport().replyToCommand("get_thread", FakeReply::connectionFailure());
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 2, 2, 1)));
    auto screen = openThread("lk://threadTableView/42");
    ASSERT_TRUE(screen);
    EXPECT_EQ(transport().requestsFor("get_thread").size(), 2u);
    EXPECT_EQ(screen->threadData().size(), 2u);

    transport().clearRepliesToCommand("get_thread");
    transport().replyToCommand("get_thread", FakeReply::text("<html>oops</html>"));
    screen->reloadPressed();
    runUntilIdle();
    ASSERT_TRUE(window().topAlert());
    EXPECT_EQ(window().topAlert()->title(), "Parse Error");
    EXPECT_FALSE(screen->loadingView());
    // Either button may dismiss the parse alert; the test accepts whichever exists.
    ASSERT_TRUE(pressAlertButton("OK") || pressAlertButton("Cancel"));

    transport().clearRepliesToCommand("get_thread");
    transport().replyToCommand("get_thread", FakeReply::json(R"({"success":false,"message":"No such thread"})"));
    screen->reloadPressed();
    runUntilIdle();
    ASSERT_TRUE(window().topAlert());
    EXPECT_EQ(window().topAlert()->title(), "Error");
    EXPECT_EQ(window().topAlert()->message(), "No such thread");
    EXPECT_FALSE(screen->loadingView());
}

// When the first page never arrives, the screen shows an error overlay that can retry. Further
// failures keep it. A success removes it. Once a page has arrived, a failed reload keeps that page
// instead of the overlay.
TEST_F(ThreadScreenTest, AFirstPageThatNeverCameSaysSoUntilAPullBringsIt)
{
    transport().replyToCommand("get_thread", FakeReply::timeOut());
    auto screen = openThread("lk://threadTableView/42");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(window().topAlert());
    EXPECT_EQ(window().topAlert()->message(), "Connection error: The request timed out");
    ASSERT_TRUE(pressAlertButton("OK"));
    auto notice = std::dynamic_pointer_cast<kit::ErrorView>(screen->overlayView());
    ASSERT_TRUE(notice) << "the screen is left blank";
    EXPECT_EQ(notice->title(), "The page could not be loaded.");
    EXPECT_TRUE(notice->canRetry());

    // Failing again keeps saying so, with the way to try again.
    const auto sentBefore = transport().requestsFor("get_thread").size();
    ASSERT_TRUE(pullToRefresh());
    runUntilIdle();
    // The pull sends at least one more request, and it fails again.
    EXPECT_GT(transport().requestsFor("get_thread").size(), sentBefore);
    ASSERT_TRUE(pressAlertButton("OK"));
    notice = std::dynamic_pointer_cast<kit::ErrorView>(screen->overlayView());
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->canRetry());

    // The notice's own retry is the pull: the first request, with its jump.
    transport().clearRepliesToCommand("get_thread");
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 2, 2, 1)));
    // The overlay's retry sends the first request again. Jump 2 makes it page 1, with no other
    // fields.
    ASSERT_TRUE(notice->retry());
    runUntilIdle();
    EXPECT_EQ(lastLoad()->formFields(), (Fields { { "cmd", "get_thread" }, { "threadid", "42" }, { "perpage", "15" }, { "page", "1" } }));
    EXPECT_EQ(screen->threadData().size(), 2u);
    EXPECT_FALSE(screen->overlayView());

    // Once a page has come, a failed reload leaves it shown.
    transport().clearRepliesToCommand("get_thread");
    transport().replyToCommand("get_thread", FakeReply::timeOut());
    screen->reloadPressed();
    runUntilIdle();
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_FALSE(screen->overlayView());
    EXPECT_EQ(screen->threadData().size(), 2u);
}

// The spliced text closes data early, so "ads" lands at reply level. Rows are the forum jump row,
// a blank row, posts with ad ("WebView") rows placed among them, and the pager: 8 in all. When the
// hub's options ignore ads, the 2 ad rows go and 6 rows remain.
TEST_F(ThreadScreenTest, AdRowsFollowTheRepliesBitsUnlessTheEditionIgnoresThem)
{
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 3, 3, 1, R"(},"ads":5,"x":{)")));
    auto screen = openThread("lk://threadTableView/42");
    ASSERT_TRUE(screen);
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "Jump to Off Topic", "", "Olaf", "WebView", "Olaf", "Olaf", "WebView",
                               "You are on page 1 of 1.\nThere are 3 posts in this thread." }));
    pressBack();
    runUntilIdle();

    hub().setOptions(kit::Value::object().set("CQ_IGNORE_ADS", true));
    screen = openThread("lk://threadTableView/42");
    ASSERT_TRUE(screen);
    // describeScreens is printed on failure to show what was on screen.
    EXPECT_EQ(rowTexts(0).size(), 6u) << describeScreens();
}

// gotopostid picks the post to scroll to. Post 3 is on the page and below the top, so the table
// scrolls and the target is cleared to 0. Post 1 is already at the top, so nothing scrolls, but
// the target still clears. Post 9 is not among posts 1 to 5, so there is no scroll and the target
// stays 9.
TEST_F(ThreadScreenTest, TheThreadScrollsToThePostItJumpedTo)
{
    for (int target : { 1, 3, 9 }) {
        SCOPED_TRACE(target);
        transport().clearRepliesToCommand("get_thread");
        transport().replyToCommand("get_thread",
            FakeReply::json(postsReply(1, 5, 5, 1, R"(,"gotopostid":")" + std::to_string(target) + "\"")));
        auto screen = openThread("lk://threadTableView/42");
        ASSERT_TRUE(screen);
        const double offset = screen->tableView()->contentOffset().y;
        if (target == 3) {
            EXPECT_GT(offset, 0);
            EXPECT_EQ(screen->scrollToPost(), 0);
        } else if (target == 1) {
            EXPECT_EQ(offset, 0);
            EXPECT_EQ(screen->scrollToPost(), 0);
        } else {
            EXPECT_EQ(offset, 0);
            EXPECT_EQ(screen->scrollToPost(), 9) << "a post not on the page keeps the target";
        }
        pressBack();
        runUntilIdle();
    }
}

// Both picture forms count toward the page's photos: a post's cq_images and an attachment's images
// list give 2 photos. A tap arrives as a notification named from the screen's seed. It may carry
// the picture's address, or a thumbnail whose default URL is that address. The browser opens
// centred on the matching photo.
TEST_F(ThreadScreenTest, TappedPicturesOpenThePhotoBrowserOnThePagesPictures)
{
    transport().replyToCommand("get_thread", FakeReply::json(R"({"success":true,"data":{"total_posts":2,"page":1,"posts":[
        {"post_id":"1","username":"Olaf","text":"a","cq_images":[{"img":"https://p/my pic.png","tmb":"https://p/t.png"}]},
        {"post_id":"2","username":"Priya","text":"b","images":["https://p/2.png"],"image_thumbs":["https://p/2t.png"]}]}})"));
    auto screen = openThread("lk://threadTableView/42");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->photoData().size(), 2u);

    const std::string name = cq::LKThumbViewWithDefault::tapNotificationName(screen->seed());
    // The address, space included, must match the stored one as given for photo 0 to be found.
    kit::NotificationCenter::defaultCenter().post(name, "https://p/my pic.png");
    runUntilIdle();
    auto photos = std::dynamic_pointer_cast<cq::PhotoViewController>(visibleScreen());
    ASSERT_TRUE(photos) << describeScreens();
    EXPECT_EQ(navigator().lastOpen()->url, "lk://photoView");
    EXPECT_EQ(photos->centerPhotoIndex(), 0);
    pressBack();
    runUntilIdle();

    auto thumb = std::make_shared<cq::LKThumbViewWithDefault>();
    thumb->setDefaultURL("https://p/2.png");
    kit::NotificationCenter::defaultCenter().post(name, kit::Value(std::static_pointer_cast<kit::Object>(thumb)));
    runUntilIdle();
    photos = std::dynamic_pointer_cast<cq::PhotoViewController>(visibleScreen());
    ASSERT_TRUE(photos);
    EXPECT_EQ(photos->centerPhotoIndex(), 1);
    pressBack();
    runUntilIdle();

    // A thumbnail without an address, and another screen's seed, open nothing.
    kit::NotificationCenter::defaultCenter().post(name, kit::Value(std::static_pointer_cast<kit::Object>(std::make_shared<cq::LKThumbViewWithDefault>())));
    kit::NotificationCenter::defaultCenter().post(cq::LKThumbViewWithDefault::tapNotificationName(screen->seed() + 1), "https://p/2.png");
    runUntilIdle();
    EXPECT_EQ(visibleScreen(), screen);
}

// The same picture appears in post 1's cq_images and in post 2's attachments. Tapping the
// attachment must show that picture captioned with post 2's poster, not the poster of the earlier
// post that holds the same address.
TEST_F(ThreadScreenTest, AnAttachmentOpensItsOwnPictureCreditedToItsOwnPoster)
{
    // The same picture inside an earlier post and attached to a later one.
    transport().replyToCommand("get_thread", FakeReply::json(R"({"success":true,"data":{"total_posts":2,"page":1,"posts":[
        {"post_id":"1","username":"admin","text":"a","cq_images":[{"img":"https://p/lens.png","tmb":"https://p/lt.png"}]},
        {"post_id":"2","username":"Priya","text":"b","cq_images":[{"img":"https://p/street.png"}],
         "images":["https://p/lens.png"],"image_thumbs":["https://p/t/lens.png"]}]}})"));
    auto screen = openThread("lk://threadTableView/42");
    ASSERT_TRUE(screen);
    auto table = visibleTable();
    std::shared_ptr<cq::LKThumbViewWithDefault> attachment;
    // The loop stops at the first cell with thumbnails. Only post 2 has an attachment list, so
    // that is post 2's first thumbnail.
    for (int row = 0; row < table->numberOfRowsInSection(0) && !attachment; ++row) {
        auto cell = std::dynamic_pointer_cast<cq::PostTableItemCell>(table->cellForRowAtIndexPath({ 0, row }));
        if (cell && !cell->thumbnails().empty()) {
            attachment = cell->thumbnails().front();
        }
    }
    ASSERT_TRUE(attachment);
    attachment->sendActionsForControlEvent(kit::ControlEvent::TouchUpInside);
    runUntilIdle();
    auto photos = std::dynamic_pointer_cast<cq::PhotoViewController>(visibleScreen());
    ASSERT_TRUE(photos) << describeScreens();
    auto shown = photos->centerPhoto();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->urlForVersion(kit::PhotoVersion::Large), "https://p/lens.png");
    EXPECT_EQ(shown->caption(), "Priya");
}

// Opened from a forum row marked new, the thread clears the row's new count only once its last
// page has been shown. Page 1 of 2 leaves it at 1, and page 2 of 2 sets it to 0.
TEST_F(ThreadScreenTest, TheLastPageMarksTheOpeningRowRead)
{
    transport().replyToCommand("get_forum", FakeReply::json(R"({"success":true,"data":{"total_threads":1,"threads":[
        {"thread_id":"42","thread_title":"Lenses","new_posts":1}]}})"));
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 15, 30, 1)));
    open("lk://forumTableView/12");
    runUntilIdle();
    auto forum = topScreen<cq::ForumTableViewController>();
    ASSERT_TRUE(forum);
    ASSERT_TRUE(tapRowTitled("Lenses"));
    runUntilIdle();
    auto row = forum->tappedItem();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->threadNew(), 1) << "the first of two pages leaves it new";
    auto screen = topScreen<ThreadTableViewController>();
    ASSERT_TRUE(screen);
    // A thread opened from its forum does not start with a "Jump to" row.
    EXPECT_TRUE(rowTexts(0).front().find("Jump to") == std::string::npos) << "its forum is below it";

    transport().clearRepliesToCommand("get_thread");
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(16, 15, 30, 2)));
    ASSERT_TRUE(pressPagerButton("Next Page"));
    runUntilIdle();
    EXPECT_EQ(row->threadNew(), 0);
}

// A reply with a poll id adds a "View Poll" row. That row opens a route named from the screen's
// seed and the thread id, which sends get_poll with the thread id. The route is removed when the
// thread screen is released.
TEST_F(ThreadScreenTest, TheViewPollRowOpensThePollThroughTheScreensOwnRoute)
{
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 2, 2, 1, R"(,"pollid":6)")));
    transport().replyToCommand("get_poll", FakeReply::json(R"({"success":true,"data":{"title":"Which lens?","options":[]}})"));
    // Only a weak reference is held so that releasing the screen can be observed.
    std::weak_ptr<ThreadTableViewController> weak = openThread("lk://threadTableView/42");
    ASSERT_FALSE(weak.expired());
    const std::string pollURL = "lk://poll-" + std::to_string(weak.lock()->seed()) + "/42";
    ASSERT_TRUE(tapRowTitled("View Poll"));
    runUntilIdle();
    EXPECT_EQ(navigator().lastOpen()->url, pollURL);
    ASSERT_TRUE(topScreen<cq::PollTableViewController>());
    EXPECT_EQ(transport().lastRequest()->formFields(), (Fields { { "cmd", "get_poll" }, { "threadid", "42" } }));

    // The first back closes the poll and the second closes the thread, after which the poll URL
    // matches only the catch-all.
    pressBack();
    pressBack();
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(navigator().patternForURL(pollURL), "*") << "the poll route goes with its thread screen";
}

TEST_F(ThreadScreenTest, TheLikesLinkShowsWhoLikedInAPopOverThatATouchElsewhereOrTheScreensGoingCloses)
{
    transport().replyToCommand("get_thread", FakeReply::json(R"({"success":true,"data":{"total_posts":2,"posts":[)"
        R"({"post_id":"1","username":"Olaf","text":"Sunset"},)"
        R"({"post_id":"2","username":"Ann","text":"Lovely","likes_text":"2 members like this","likesusers":"Olaf, Marta"}]}})"));
    std::weak_ptr<ThreadTableViewController> weak = openThread("lk://threadTableView/42");
    ASSERT_FALSE(weak.expired());
    // Returns the text of the first label in the pop-over's content, or a phrase saying there is
    // no pop-over or no label.
    auto likedBy = [&]() -> std::string {
        auto popover = window().topPopover();
        if (!popover || !popover->contentViewController())
            return "no pop-over";
        for (const auto& view : popover->contentViewController()->view()->subviews())
            if (auto label = std::dynamic_pointer_cast<kit::Label>(view))
                return label->text();
        return "an empty pop-over";
    };

    navigator().open("lk://likes/99");
    EXPECT_EQ(likedBy(), "no pop-over") << "a post not on the page shows nothing";
    navigator().open("lk://likes/2");
    EXPECT_EQ(likedBy(), "Olaf, Marta");
    ASSERT_TRUE(window().topPopover()->tapOutside());
    EXPECT_EQ(likedBy(), "no pop-over");

    navigator().open("lk://likes/2");
    navigator().open("lk://likes/2");
    EXPECT_EQ(likedBy(), "Olaf, Marta") << "one at a time";
    window().topPopover()->tapOutside();
    EXPECT_EQ(likedBy(), "no pop-over");

    navigator().open("lk://likes/2");
    pressBack();
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(likedBy(), "no pop-over") << "it goes with its screen";
}

// While the screen lives, it holds the likes route and one observer for its tap notification.
// After release the likes URL falls to "*", and neither the tap name nor "refreshThread" has any
// observer left.
TEST_F(ThreadScreenTest, ReleaseRemovesTheScreensRoutesAndObservers)
{
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 2, 2, 1)));
    std::weak_ptr<ThreadTableViewController> weak = openThread("lk://threadTableView/42");
    ASSERT_FALSE(weak.expired());
    const std::string name = cq::LKThumbViewWithDefault::tapNotificationName(weak.lock()->seed());
    EXPECT_EQ(navigator().patternForURL("lk://likes/3"), "lk://likes/(otherLikesClicked:)");
    EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount(name), 1u);
    pressBack();
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(navigator().patternForURL("lk://likes/3"), "*");
    EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount(name), 0u);
    EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount("refreshThread"), 0u);
}

// A "refreshThread" notice received while the thread is visible sends nothing. The reload happens
// once the screen shows again after another screen covered it, giving exactly one more get_thread.
TEST_F(ThreadScreenTest, ASignInElsewhereReloadsTheThreadWhenItShowsAgain)
{
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 2, 2, 1)));
    auto screen = openThread("lk://threadTableView/42");
    ASSERT_TRUE(screen);
    const auto before = transport().requestsFor("get_thread").size();
    kit::NotificationCenter::defaultCenter().post("refreshThread");
    EXPECT_EQ(transport().requestsFor("get_thread").size(), before);
    open("lk://base");
    pressBack();
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("get_thread").size(), before + 1);
}

}
