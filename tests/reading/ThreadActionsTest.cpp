/*
 * Exercises the thread screen's actions: replies, quotes, likes, subscriptions, moderation,
 * deletes, reports and mail sharing. They run against a fake transport whose answers are queued
 * per command and can be held, released one at a time, delayed or made to fail. The static
 * ThreadActionForms helpers are checked first. The ThreadTableViewController flows then open
 * thread 42 with a canned get_thread page, press through sheets, alerts and the composer, and
 * count the requests that reach the transport. Many tests hold the transport to catch the screen
 * mid-command, then check that a second press is refused with "already sending..." and that the
 * page reloads after the command answers.
 */
#include "core/ForumScreenFixture.h"

#include "kit/base/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/MailComposeViewController.h"
#include "kit/ui/TextView.h"
#include "composer/CQMessageController.h"
#include "reading/ModerationViewController.h"
#include "kit/ui/Application.h"
#include "reading/ThreadActionForms.h"
#include "reading/ThreadTableViewController.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using cq::ThreadActionForms;
using cq::ThreadTableViewController;
using cqtest::FakeReply;
using Entry = ThreadActionForms::Entry;
using Kind = ThreadActionForms::Kind;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Builds a get_thread answer with count posts numbered from first, all by Olaf in forum 12. Each
// has quotable "Text <id>" and a post_link with the id in angle brackets. extra is spliced in
// before the closing braces so callers can add keys such as canpost, mod or subscribed.
// postsReply(1, 15, 30, 1) is page 1 of 30 posts, holding ids 1 to 15.
std::string postsReply(int first, int count, int total, int page, const std::string& extra = "")
{
    std::string posts;
    for (int id = first; id < first + count; ++id) {
        // A comma goes before every post but the first, so the array stays valid JSON for any
        // count, including zero.
        posts += std::string(posts.empty() ? "" : ",") + R"({"post_id":")" + std::to_string(id)
            + R"(","forum_id":"12","username":"Olaf","text":"Post","quotable":"Text )" + std::to_string(id)
            + R"(","edittext":"Mine","candelete":true,"post_link":"https://f/p<)" + std::to_string(id) + R"(>"})";
    }
    return R"({"success":true,"data":{"posts":[)" + posts + R"(],"total_posts":)" + std::to_string(total) + R"(,"page":)"
        + std::to_string(page) + extra + "}}";
}

// A vb40 forum with 15 posts per page and CQ_JUMP_TO_WHERE set to 2. The hub re-reads these so
// every thread opened sees them.
class ThreadActionsTest : public cqtest::ForumScreenFixture {
protected:
    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        mapStandardRoutes({ "lk://threadTableView/(initWithThreadID:)", "lk://forumTableView/(initWithForumID:)", "*" });
        platform("vb40");
        defaults().setObject("CQ_POSTS_PER_PAGE", 15);
        defaults().setObject("CQ_JUMP_TO_WHERE", 2);
        hub().readPreferences();
    }

    // Switches the forum platform while keeping the version at 1.8.0, so only the platform code
    // changes between cases.
    void platform(const std::string& code)
    {
        hub().setForumPlatform(code);
        hub().setForumVersion("1.8.0");
    }

    // Clears earlier get_thread answers so this page is the one the open receives. The route's
    // title "Lenses" later shows up in the shared mail.
    std::shared_ptr<ThreadTableViewController> openThread(const std::string& reply = postsReply(1, 15, 30, 1))
    {
        transport().clearRepliesToCommand("get_thread");
        transport().replyToCommand("get_thread", FakeReply::json(reply));
        open("lk://threadTableView/42?title=Lenses");
        runUntilIdle();
        return topScreen<ThreadTableViewController>();
    }

    // The tag carries the post id. The screen's like, reply, edit, share and report handlers read
    // the pressed post from it.
    static std::shared_ptr<kit::Button> button(int postID)
    {
        auto b = std::make_shared<kit::Button>();
        b->setTag(postID);
        return b;
    }

    // Returns the last request's form fields in order, or an empty list if nothing was sent.
    Fields lastFields()
    {
        auto* request = transport().lastRequest();
        return request ? request->formFields() : Fields {};
    }

    // Null whenever the visible screen is not a composer, which lets tests assert that it closed.
    std::shared_ptr<cq::CQMessageController> composer()
    {
        return std::dynamic_pointer_cast<cq::CQMessageController>(visibleScreen());
    }

    // Signed in, a thread that takes replies, and post 3's Quote pressed:
    // the thread, its composer on top (null where the thread did not open).
    std::shared_ptr<ThreadTableViewController> quoteInOpenThread()
    {
        hub().setLoggedIn(true);
        auto screen = openThread(postsReply(1, 15, 30, 1, R"(,"canpost":true)"));
        if (screen)
            screen->replyClicked(*button(3));
        return screen;
    }
};

TEST_F(ThreadActionsTest, TheThreadMenuFollowsTheUserTheRightsAndTheEdition)
{
    struct Case {
        ThreadActionForms::MenuFacts facts;
        std::vector<Entry> entries;
    };
    // Each row pairs a set of menu facts with the exact entries, in order, that threadMenu must
    // return. The streamed row index names the row that failed.
    const Case cases[] = {
        { { false, true, true, Kind::Thread, false, 0xff, true }, { Entry::RefreshPage, Entry::ModerationMenu } },
        { { false, false, false, Kind::Thread, false, 0, false }, { Entry::RefreshPage, Entry::Home } },
        { { true, true, false, Kind::Thread, false, 0, true }, { Entry::ReplyToThread, Entry::Subscribe, Entry::RefreshPage } },
        { { true, true, true, Kind::Thread, true, 1, true },
            { Entry::MultiQuoteReply, Entry::Unsubscribe, Entry::RefreshPage, Entry::ModerationMenu } },
        { { true, false, false, Kind::Thread, false, 0, true }, { Entry::Subscribe, Entry::RefreshPage } },
        { { true, true, false, Kind::Article, false, 1, true }, { Entry::ReplyToArticle, Entry::RefreshPage } },
        { { true, true, false, Kind::Conversation, false, 0, false }, { Entry::ReplyToConversation, Entry::RefreshPage, Entry::Home } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThreadActionForms::threadMenu(c.facts), c.entries) << &c - cases;
    }
}

TEST_F(ThreadActionsTest, ModerationEntriesAndCommandsFollowThePlatform)
{
    platform("xen10");
    // On xen10 the boolean adds both DeletePosts and UndeletePosts to the same mask's entries.
    // Without it only open and close remain.
    EXPECT_EQ(ThreadActionForms::moderationMenu(0x31, true, hub()),
        (std::vector<Entry> { Entry::OpenThread, Entry::CloseThread, Entry::DeletePosts, Entry::UndeletePosts }));
    EXPECT_EQ(ThreadActionForms::moderationMenu(0x31, false, hub()), (std::vector<Entry> { Entry::OpenThread, Entry::CloseThread }));
    platform("phpbb30");
    // phpbb30 with this mask offers seven entries and no UndeletePosts.
    EXPECT_EQ(ThreadActionForms::moderationMenu(0x7f, true, hub()),
        (std::vector<Entry> { Entry::OpenThread, Entry::CloseThread, Entry::StickThread, Entry::UnstickThread, Entry::MoveThread,
            Entry::DeleteThread, Entry::DeletePosts }));

    struct Case {
        std::string platform;
        ThreadActionForms::Action action;
        std::optional<std::string> command;
    };
    // command is what the third field must carry. nullopt means the platform has no form for the
    // action, so moderationFields returns nothing. vb40 sends "stick" for unstick as well.
    const Case cases[] = {
        { "vb40", ThreadActionForms::kUnstick, "stick" },
        { "vb40", ThreadActionForms::kOpen, "openclosethread" },
        { "vb50", ThreadActionForms::kClose, "lock" },
        { "phpbb30", ThreadActionForms::kUnstick, "unstick" },
        { "phpbb30", ThreadActionForms::kUndelete, std::nullopt },
        { "mybb16", ThreadActionForms::kUndelete, std::nullopt },
        { "ipb3", ThreadActionForms::kUndelete, "undeleteposts" },
        { "xen10", ThreadActionForms::kDeleteThread, std::nullopt },
    };
    for (const auto& c : cases) {
        platform(c.platform);
        // The fields are built for thread 42 and posts "7,9". Undelete carries one field more than
        // the other actions.
        const auto fields = ThreadActionForms::moderationFields(c.action, 42, "7,9", hub());
        ASSERT_EQ(fields.has_value(), c.command.has_value()) << c.platform << " " << c.action;
        if (fields) {
            EXPECT_EQ((*fields)[2].second.stringValue(), *c.command) << c.platform;
            EXPECT_EQ(fields->size(), c.action == ThreadActionForms::kUndelete ? 4u : 3u);
        }
    }
}

TEST_F(ThreadActionsTest, QuotesFollowThePostsOrderAndTheDeletedMarksValue)
{
    // Posts are keyed by id string. Ids "100", "99" and "7" would sort differently as text than as
    // numbers.
    auto selected = kit::Value::object();
    for (const auto* id : { "100", "99", "7" }) {
        selected.set(id, kit::Value::object().set("post_id", id).set("username", "Olaf").set("quotable", std::string("q") + id));
    }
    selected.set("7", kit::Value(selected["7"]).set("deleted", true));
    selected.set("99", kit::Value(selected["99"]).set("deleted", false));
    // Post 7 is marked deleted and is left out of the quote, while post 99, explicitly not
    // deleted, stays. The quotes come in numeric order, 99 before 100, not text order.
    EXPECT_EQ(ThreadActionForms::multiQuote(selected, hub()),
        "[QUOTE=\"Olaf;99\"]q99[/QUOTE]\n\n[QUOTE=\"Olaf;100\"]q100[/QUOTE]\n\n");
    // postIDs lists every selected post, deleted ones included, in ascending numeric order.
    EXPECT_EQ(ThreadActionForms::postIDs(selected), "7,99,100");
    platform("xen10");
    // On xen10 the opening tag names only the user, without ";id".
    EXPECT_EQ(ThreadActionForms::quote(selected["99"], hub()), "[QUOTE=\"Olaf\"]q99[/QUOTE]\n\n");
}

TEST_F(ThreadActionsTest, PostFieldsFollowTheTypeAndThePlatform)
{
    defaults().setObject("CQ_SEND_SIGNATURE", true);
    hub().readPreferences();
    const std::string sig = hub().pDefaultSignature();
    // Every id is different, so each row shows which one a platform sends: reply 5, edit 6, report
    // 8, thread 42, associated thread 77.
    ThreadActionForms::Post post;
    post.forumID = 12;
    post.threadID = 42;
    post.associatedThreadID = 77;
    post.replyID = 5;
    post.editID = 6;
    post.reportID = 8;
    post.message = "Hi";
    post.attachmentIDs = "3;4";
    struct Case {
        std::string platform;
        int type;
        Kind kind;
        Fields fields;
    };
    // In these rows type 0 gives post_reply, 1 post_edit, 2 report and 3 reply_conversation. The
    // signature goes with replies but not with edits or reports. Reports send the message as
    // reason, xen10 articles reply to the associated thread 77, and a conversation reply sends the
    // thread id as conversationid.
    const Case cases[] = {
        { "vb40", 0, Kind::Thread, { { "cmd", "post_reply" }, { "postid", "5" }, { "message", "Hi" }, { "sig", sig } } },
        { "vb50", 0, Kind::Thread, { { "cmd", "post_reply" }, { "postid", "5" }, { "threadid", "42" }, { "message", "Hi" }, { "sig", sig } } },
        { "phpbb30", 0, Kind::Thread,
            { { "cmd", "post_reply" }, { "forumid", "12" }, { "threadid", "42" }, { "attachmentids", "3;4" }, { "message", "Hi" }, { "sig", sig } } },
        { "xen10", 0, Kind::Article, { { "cmd", "post_reply" }, { "threadid", "77" }, { "message", "Hi" }, { "sig", sig } } },
        { "phpbb30", 1, Kind::Thread, { { "cmd", "post_edit" }, { "forumid", "12" }, { "postid", "6" }, { "message", "Hi" } } },
        { "vb40", 2, Kind::Thread, { { "cmd", "report" }, { "postid", "8" }, { "reason", "Hi" } } },
        { "xen10", 3, Kind::Conversation, { { "cmd", "reply_conversation" }, { "conversationid", "42" }, { "message", "Hi" }, { "sig", sig } } },
    };
    for (const auto& c : cases) {
        platform(c.platform);
        post.type = c.type;
        post.kind = c.kind;
        Fields got;
        // Values are turned into strings so the rows can be compared as plain text pairs.
        for (const auto& [key, value] : ThreadActionForms::postFields(post, hub())) {
            got.emplace_back(key, value.stringValue());
        }
        EXPECT_EQ(got, c.fields) << c.platform << " type " << c.type;
    }
}

TEST_F(ThreadActionsTest, AQuoteIsSentFromTheComposerAndItsSuccessClosesItAndReloads)
{
    auto screen = quoteInOpenThread();
    ASSERT_TRUE(screen);
    auto post = composer();
    ASSERT_TRUE(post) << describeScreens();
    EXPECT_EQ(post->body(), "[QUOTE=\"Olaf;3\"]Text 3[/QUOTE]\n\n");
    post->setBody(post->body() + "Agreed.");

    // The refused answer is queued first, so the first send fails and the composer must keep the
    // quoted text plus the user's addition.
    transport().replyToCommand("post_reply", FakeReply::json(R"({"success":false,"message":"Too fast"})"));
    post->doSend();
    runUntilIdle();
    EXPECT_EQ(lastFields(), (Fields { { "poststarttime", std::to_string(post->postStartTime()) }, { "cmd", "post_reply" },
                                { "postid", "3" }, { "message", "[QUOTE=\"Olaf;3\"]Text 3[/QUOTE]\n\nAgreed." } }));
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_EQ(composer(), post) << "a refused reply keeps the composer and its text";

    // The remaining answers are replaced, so the second send succeeds and its reload gets a page
    // of 31 posts.
    transport().clearRepliesToCommand("post_reply");
    transport().replyToCommand("post_reply", FakeReply::json(R"({"success":true})"));
    transport().clearRepliesToCommand("get_thread");
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 15, 31, 1)));
    const auto before = transport().requestsFor("get_thread").size();
    post->doSend();
    runUntilIdle();
    EXPECT_EQ(visibleScreen(), screen) << describeScreens();
    // A successful send resets the screen's reply id to 0 and reloads the page exactly once.
    EXPECT_EQ(screen->replyID(), 0);
    EXPECT_EQ(transport().requestsFor("get_thread").size(), before + 1) << "the page shows the reply";
}

TEST_F(ThreadActionsTest, AReplyThatGoesAfterItsComposerWasCancelledIsShown)
{
    auto screen = quoteInOpenThread();
    ASSERT_TRUE(screen);
    auto post = composer();
    ASSERT_TRUE(post) << describeScreens();
    transport().replyToCommand("post_reply", FakeReply::json(R"({"success":true,"data":{"postid":"31"}})"));
    // Holding keeps post_reply unanswered, so the cancel below happens while the composer is still
    // sending.
    transport().setHolding(true);
    post->doSend();
    runUntilIdle();
    // Cancelled while "Sending...": the forum has the reply all the same.
    post->cancel();
    runUntilIdle();
    ASSERT_EQ(visibleScreen(), screen) << describeScreens();
    // The test drops its own reference, so nothing here keeps the cancelled composer alive when
    // the answer comes back.
    post.reset();
    const auto before = transport().requestsFor("get_thread").size();
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    const auto loads = transport().requestsFor("get_thread");
    ASSERT_EQ(loads.size(), before + 1) << "the page shows the reply at once";
    // The reload after the late success asks for the new post 31, which the answer named.
    EXPECT_EQ(loads.back().field("postid"), "31");
}

TEST_F(ThreadActionsTest, ANewReplyIsShownOnItsOwnPageAndTheListsBelowAreRefreshed)
{
    int listRefreshes = 0;
    // Counts refreshForumList notifications. The token is held until the test ends.
    auto token = kit::NotificationCenter::defaultCenter().addObserver("refreshForumList", [&](const kit::Notification&) { ++listRefreshes; });
    auto screen = quoteInOpenThread();
    ASSERT_TRUE(screen);
    auto post = composer();
    ASSERT_TRUE(post) << describeScreens();
    transport().replyToCommand("post_reply", FakeReply::json(R"({"success":true,"data":{"postid":"31"}})"));
    transport().clearRepliesToCommand("get_thread");
    // The page answered names gotopostid 31 on page 3. The screen must land there, not on the page
    // it showed before.
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(31, 1, 31, 3, R"(,"gotopostid":"31")")));
    post->doSend();
    runUntilIdle();

    ASSERT_EQ(visibleScreen(), screen) << describeScreens();
    const auto loads = transport().requestsFor("get_thread");
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.back().field("postid"), "31") << "the reload asks for the new post's page";
    EXPECT_EQ(screen->currentPage(), 3);
    EXPECT_EQ(listRefreshes, 1);

    // Later reloads are of the page shown, as before.
    screen->reloadPressed();
    runUntilIdle();
    // After that, a plain reload asks for the page shown, 3, with no postid. The jump to the new
    // post applied to that one reload only.
    EXPECT_EQ(transport().requestsFor("get_thread").back().field("postid"), std::nullopt);
    EXPECT_EQ(transport().requestsFor("get_thread").back().field("page"), "3");
}

TEST_F(ThreadActionsTest, DeletingAPostClosesTheThreadOnlyForItsFirstPost)
{
    hub().setLoggedIn(true);
    struct Case {
        int page;
        int first;
        bool closes;
    };
    // Deleting the first post of page 1 deletes the thread and leaves the screen. Deleting post
    // 16, first on page 2, only reloads the page.
    for (const auto& c : { Case { 1, 1, true }, Case { 2, 16, false } }) {
        auto screen = openThread(postsReply(c.first, 15, 30, c.page));
        ASSERT_TRUE(screen);
        screen->editClicked(*button(c.first));
        auto editor = composer();
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->canDelete());
        transport().replyToCommand("delete_post", FakeReply::json(R"({"success":true})"));
        transport().clearRepliesToCommand("get_thread");
        transport().replyToCommand("get_thread", FakeReply::json(postsReply(c.first, 14, 29, c.page)));
        // The composer tells the screen, then closes.
        screen->deletePost(*editor, "");
        editor->dismiss(false);
        runUntilIdle();
        EXPECT_EQ(visibleScreen() == screen, !c.closes) << "page " << c.page << "\n" << describeScreens();
        if (!c.closes) {
            // The post id is the last field of the delete request.
            EXPECT_EQ(transport().requestsFor("delete_post").back().formFields().back().second, std::to_string(c.first));
            pressBack();
            runUntilIdle();
        }
    }
}

TEST_F(ThreadActionsTest, TheMenusSubscribeAndModerate)
{
    hub().setLoggedIn(true);
    platform("phpbb30");
    auto screen = openThread(postsReply(1, 15, 30, 1, R"(,"canpost":true,"mod":63)"));
    ASSERT_TRUE(screen);
    int refreshes = 0;
    auto token = kit::NotificationCenter::defaultCenter().addObserver("refreshSubs", [&](const kit::Notification&) { ++refreshes; });

    transport().replyToCommand("subscribe_thread", FakeReply::json(R"({"success":true})"));
    // While the sheet is up the back button is hidden. Choosing an entry brings it back.
    screen->multiButtonPressed();
    EXPECT_TRUE(screen->navigationItem().hidesBackButton());
    ASSERT_TRUE(pressSheetButton("Subscribe to Thread")) << describeScreens();
    runUntilIdle();
    EXPECT_FALSE(screen->navigationItem().hidesBackButton());
    EXPECT_EQ(lastFields(), (Fields { { "cmd", "subscribe_thread" }, { "threadid", "42" } }));
    EXPECT_TRUE(screen->isSubscribed());
    // A successful subscribe marks the screen subscribed and posts refreshSubs exactly once.
    EXPECT_EQ(refreshes, 1);

    // phpBB asks before deleting; "No" sends nothing.
    screen->queueThread(4, true);
    screen->queueThread(2, true);
    screen->doModeration(ThreadActionForms::kDeletePosts);
    const auto sent = transport().requests().size();
    // Answering No sends nothing. The request count stays where it was before the question.
    ASSERT_TRUE(pressAlertButton("No"));
    EXPECT_EQ(transport().requests().size(), sent);
    transport().replyToCommand("moderation", FakeReply::json(R"({"success":true})"));
    screen->doModeration(ThreadActionForms::kDeletePosts);
    ASSERT_TRUE(pressAlertButton("Yes"));
    runUntilIdle();
    EXPECT_EQ(lastFields(), (Fields { { "cmd", "moderation" }, { "threadid", "42" }, { "do", "deleteposts" }, { "postids", "2,4" } }));

    // XenForo deletes through the moderation screen.
    platform("xen10");
    screen = openThread(postsReply(1, 15, 30, 1, R"(,"mod":63)"));
    ASSERT_TRUE(screen);
    // On xen10, Delete Thread from the sheet opens the moderation screen instead of sending a
    // command. That screen gets the thread id and the page's mod value 63 as its permissions.
    screen->moderationButtonPressed();
    ASSERT_TRUE(pressSheetButton("Delete Thread")) << describeScreens();
    auto moderation = topScreen<cq::ModerationViewController>();
    ASSERT_TRUE(moderation) << describeScreens();
    EXPECT_EQ(moderation->moderationMode(), cq::ModerationViewController::kDeleteThread);
    EXPECT_EQ(moderation->data()["threadid"].stringValue(), "42");
    EXPECT_EQ(moderation->permissions(), 63);
}

TEST_F(ThreadActionsTest, APressWhileItsCommandRunsSendsNothingMore)
{
    hub().setLoggedIn(true);
    platform("phpbb30");
    struct Case {
        const char* command;
        // Each case presses one action on the screen. The two subscribe and delete-thread presses
        // also answer the sheet or question they raise.
        std::function<void(ThreadTableViewController&)> press;
    };
    const Case cases[] = {
        { "like", [](ThreadTableViewController& screen) { screen.likeClicked(*button(3)); } },
        { "subscribe_thread",
            [this](ThreadTableViewController& screen) {
                screen.multiButtonPressed();
                ASSERT_TRUE(pressSheetButton("Subscribe to Thread")) << describeScreens();
            } },
        { "moderation", [](ThreadTableViewController& screen) { screen.doModeration(ThreadActionForms::kClose); } },
        { "moderation",
            [this](ThreadTableViewController& screen) {
                screen.doModeration(ThreadActionForms::kDeleteThread);
                // Asked only while nothing is out.
                if (window().topAlert()) {
                    ASSERT_TRUE(pressAlertButton("Yes"));
                }
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        auto screen = openThread(postsReply(1, 15, 30, 1, R"(,"canpost":true,"mod":63)"));
        ASSERT_TRUE(screen);
        transport().clearRequests();
        transport().clearRepliesToCommand(c.command);
        // The command fails, so each answer ends in an alert that must be dismissed before the
        // next press.
        transport().replyToCommand(c.command, FakeReply::json(R"({"success":false,"message":"Try later."})"));
        transport().setHolding(true);
        c.press(*screen);
        // The second press comes while the first is held. It must send nothing and announce
        // "already sending..." instead of asking or alerting.
        c.press(*screen);
        EXPECT_FALSE(window().topAlert()) << "the second press is refused, not asked first";
        runUntilIdle();
        EXPECT_EQ(transport().requestsFor(c.command).size(), 1u);
        ASSERT_FALSE(kit::Application::shared().announcements().empty());
        EXPECT_EQ(kit::Application::shared().announcements().back(), "already sending...") << "the press says why it did nothing";
        // Once it has answered, the next press goes.
        transport().setHolding(false);
        transport().releaseAllHeld();
        runUntilIdle();
        ASSERT_TRUE(pressAlertButton("OK"));
        // After the held answer came back and its alert was dismissed, the same press goes
        // through, making two requests.
        c.press(*screen);
        runUntilIdle();
        EXPECT_EQ(transport().requestsFor(c.command).size(), 2u);
        while (window().topAlert())
            ASSERT_TRUE(pressAlertButton("OK"));
        pressBack();
        runUntilIdle();
    }
}

TEST_F(ThreadActionsTest, ClosingOrOpeningAThreadSaysSoWhenDone)
{
    hub().setLoggedIn(true);
    platform("phpbb30");
    auto screen = openThread(postsReply(1, 15, 30, 1, R"(,"canpost":true,"mod":63)"));
    ASSERT_TRUE(screen);
    transport().replyToCommand("moderation", FakeReply::json(R"({"success":true})"));
    screen->doModeration(ThreadActionForms::kClose);
    runUntilIdle();
    screen->doModeration(ThreadActionForms::kOpen);
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("moderation").size(), 2u);
    // Each successful close or open announces its result, in the order sent, with no alert.
    EXPECT_EQ(kit::Application::shared().announcements(), (std::vector<std::string> { "Thread closed.", "Thread opened." }));
    EXPECT_FALSE(window().topAlert());
}

TEST_F(ThreadActionsTest, ALikeIsNotSentAgainBeforeThePageShowsIt)
{
    hub().setLoggedIn(true);
    auto screen = openThread();
    ASSERT_TRUE(screen);
    transport().replyToCommand("like", FakeReply::json(R"({"success":true})"));
    transport().setHolding(true);
    screen->likeClicked(*button(3));
    // The like is answered; the page that shows it is still on its way.
    transport().releaseHeld(1);
    runUntilIdle();
    ASSERT_TRUE(screen->isLoadingList());
    screen->likeClicked(*button(3));
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    // The second press found the like not yet shown on the page and sent nothing more.
    EXPECT_EQ(transport().requestsFor("like").size(), 1u);
}

TEST_F(ThreadActionsTest, AThankPressedWhileThePageLoadsGoesAndAPageAfterItShowsIt)
{
    hub().setLoggedIn(true);
    auto screen = openThread();
    ASSERT_TRUE(screen);
    transport().replyToCommand("like", FakeReply::json(R"({"success":true})"));
    transport().setHolding(true);
    // The reload is held, so the like below is pressed while the page loads.
    screen->reloadPressed();
    ASSERT_TRUE(screen->isLoadingList());
    screen->likeClicked(*button(3));
    EXPECT_EQ(transport().requestsFor("like").size(), 1u) << "the press is not lost to the load";
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    const auto& sent = transport().requests();
    ASSERT_FALSE(sent.empty());
    // The last request is a page fetch made after the like's answer, so the page that ends the
    // load shows the like.
    EXPECT_EQ(sent.back().field("cmd"), "get_thread") << "the page asked for after the like's reply";
    EXPECT_FALSE(screen->isLoadingList());
}

TEST_F(ThreadActionsTest, AMenuOpenedBeforeTheLastCommandShowedDoesNotUndoIt)
{
    // vBulletin sends "stick" both ways, and subscribing again unsubscribes:
    // an entry of a menu opened too early would take the command back.
    hub().setLoggedIn(true);
    // The page first carries mod 2. The page fetched after the stick carries mod 4, and the
    // screen's menus must follow it.
    auto screen = openThread(postsReply(1, 15, 30, 1, R"(,"canpost":true,"mod":2)"));
    ASSERT_TRUE(screen);
    transport().replyToCommand("moderation", FakeReply::json(R"({"success":true})"));
    transport().replyToCommand("subscribe_thread", FakeReply::json(R"({"success":true})"));
    transport().clearRepliesToCommand("get_thread");
    transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 15, 30, 1, R"(,"canpost":true,"mod":4)")));
    transport().clearRequests();
    transport().setHolding(true);

    screen->moderationButtonPressed();
    ASSERT_TRUE(pressSheetButton("Stick Thread")) << describeScreens();
    // This second menu opens before the stick is answered, so its entries reflect the state before
    // the stick.
    screen->moderationButtonPressed();
    // Stuck; the page that says so is on its way.
    transport().releaseHeld(1);
    runUntilIdle();
    ASSERT_TRUE(screen->isLoadingList());
    // The Stick entry of the stale menu is pressed while the page that shows the stick is still
    // loading. It sends nothing.
    ASSERT_TRUE(pressSheetButton("Stick Thread")) << describeScreens();
    screen->moderationButtonPressed();
    transport().releaseAllHeld();
    runUntilIdle();
    // The third menu was also opened before the new page arrived. Its Stick entry, pressed after
    // everything is released, still sends nothing, leaving one moderation request.
    ASSERT_TRUE(pressSheetButton("Stick Thread")) << describeScreens();
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("moderation").size(), 1u);

    screen->multiButtonPressed();
    ASSERT_TRUE(pressSheetButton("Subscribe to Thread")) << describeScreens();
    // Subscribing asks a Yes or No question before sending.
    ASSERT_TRUE(pressAlertButton("Yes")) << describeScreens();
    screen->multiButtonPressed();
    transport().releaseAllHeld();
    runUntilIdle();
    ASSERT_TRUE(screen->isSubscribed());
    // The menu opened before the subscribe was answered offers Subscribe. Pressing it must neither
    // unsubscribe nor subscribe a second time.
    ASSERT_TRUE(pressSheetButton("Subscribe to Thread")) << describeScreens();
    transport().setHolding(false);
    runUntilIdle();
    EXPECT_TRUE(transport().requestsFor("unsubscribe_thread").empty());
    EXPECT_TRUE(screen->isSubscribed());
    EXPECT_EQ(transport().requestsFor("subscribe_thread").size(), 1u);
}

TEST_F(ThreadActionsTest, ASubscriptionAnsweredAfterAReloadLeavesTheMenuOfferingTheOtherWay)
{
    hub().setLoggedIn(true);
    struct Case {
        bool subscribed;
        const char* entry;
        const char* command;
    };
    const Case cases[] = {
        { true, "Unsubscribe from Thread", "unsubscribe_thread" },
        { false, "Subscribe to Thread", "subscribe_thread" },
    };
    defaults().setObject("CQ_EMAIL_UPDATES", 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // before and after are the page's subscribed flag around the command. The reload answers
        // with the state the command produced.
        const std::string before = c.subscribed ? R"(,"canpost":true,"subscribed":true)" : R"(,"canpost":true,"subscribed":false)";
        const std::string after = c.subscribed ? R"(,"canpost":true,"subscribed":false)" : R"(,"canpost":true,"subscribed":true)";
        auto screen = openThread(postsReply(1, 15, 30, 1, before));
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->isSubscribed(), c.subscribed);
        transport().replyToCommand(c.command, FakeReply::json(R"({"success":true})"));
        transport().clearRepliesToCommand("get_thread");
        transport().replyToCommand("get_thread", FakeReply::json(postsReply(1, 15, 30, 1, after)));
        transport().setHolding(true);
        screen->multiButtonPressed();
        ASSERT_TRUE(pressSheetButton(c.entry)) << describeScreens();
        // Answers Yes to each question the entry raises before anything is sent.
        while (window().topAlert())
            ASSERT_TRUE(pressAlertButton("Yes"));
        screen->reloadPressed();
        // The page, read after the forum did it, comes first.
        const auto held = transport().heldTasks();
        // Two tasks are held: the command, then the reload pressed after it.
        ASSERT_EQ(held.size(), 2u);
        // The reload, held second, is released first. The page then already shows the command's
        // result before the command's own answer arrives.
        transport().releaseTask(held.back());
        runUntilIdle();
        transport().releaseAllHeld();
        transport().setHolding(false);
        runUntilIdle();
        // With the answers out of order, the screen ends on the page's state, and the menu offers
        // to undo the command rather than repeat it.
        EXPECT_EQ(screen->isSubscribed(), !c.subscribed) << "the menu offers taking it back, not doing it again";
        EXPECT_EQ(transport().requestsFor(c.command).size(), 1u);
        pressBack();
        runUntilIdle();
    }
}

TEST_F(ThreadActionsTest, AReplyNotAnsweredAfterItWentKeepsItsTextUntilTheLastPageShowsWhetherItArrived)
{
    struct Case {
        const char* name;
        FakeReply failure;
        // The last page holds the reply: the composer closes as after a success.
        bool arrived;
    };
    // The user's own post, numbered 31 and written by demo, is placed on the last page in the rows
    // where the reply arrived.
    const std::string mine = R"({"post_id":"31","username":"demo","text":"Agreed.","edittext":" Agreed.\n"})";
    const Case cases[] = {
        { "no answer", FakeReply::timeOut(true), false },
        { "dropped", FakeReply::connectionFailure("Empty reply from server", true), false },
        { "no answer, and it arrived", FakeReply::timeOut(true), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The signed-in user is demo, the same name as the spliced post.
        hub().setLoggedInUsername("demo");
        auto screen = quoteInOpenThread();
        ASSERT_TRUE(screen);
        auto post = composer();
        ASSERT_TRUE(post) << describeScreens();
        post->setBody("Agreed.");
        transport().clearRepliesToCommand("post_reply");
        transport().replyToCommand("post_reply", c.failure);
        transport().clearRepliesToCommand("get_thread");
        const std::string page = postsReply(16, 15, 31, 3, R"(,"canpost":true)");
        transport().replyToCommand("get_thread",
            FakeReply::json(c.arrived ? page.substr(0, page.find("]")) + "," + mine + page.substr(page.find("]")) : page));
        transport().clearRequests();
        post->doSend();
        // Holding starts after the send is issued, so the failure still comes back while the
        // last-page fetch it triggers stays held.
        transport().setHolding(true);
        runUntilIdle();
        ASSERT_TRUE(window().topAlert());
        EXPECT_EQ(window().topAlert()->title(), "No Answer") << "not a failure: the forum may have the reply";
        ASSERT_TRUE(pressAlertButton("OK"));
        EXPECT_EQ(composer(), post);
        EXPECT_EQ(post->body(), "Agreed.");
        // While the last page is out, Send stays disabled so the same text cannot be sent twice.
        EXPECT_FALSE(post->navigationItem().rightBarButtonItem()->isEnabled()) << "Send waits for the page";
        const auto loads = transport().requestsFor("get_thread");
        ASSERT_EQ(loads.size(), 1u) << "the last page is asked for";
        // The fetch asks for the kLastPage marker rather than a number. The answer then puts the
        // screen on page 3.
        EXPECT_EQ(loads.back().field("page"), std::to_string(ThreadTableViewController::kLastPage));

        transport().setHolding(false);
        transport().releaseAllHeld();
        runUntilIdle();
        EXPECT_EQ(screen->currentPage(), 3);
        // If the reply is on the last page, the composer closes as after a success. Otherwise Send
        // is enabled again with the text intact, and an announcement warns that the earlier reply
        // may still arrive.
        if (c.arrived) {
            EXPECT_EQ(visibleScreen(), screen) << describeScreens();
            EXPECT_EQ(kit::Application::shared().announcements().back(), "Your reply is in the thread.");
        } else {
            EXPECT_EQ(composer(), post);
            EXPECT_TRUE(post->navigationItem().rightBarButtonItem()->isEnabled());
            EXPECT_EQ(post->body(), "Agreed.");
            EXPECT_NE(kit::Application::shared().announcements().back().find("may still arrive"), std::string::npos)
                << "Send comes back with a word on what sending again may do";
        }
        EXPECT_EQ(transport().requestsFor("post_reply").size(), 1u) << "never sent again by itself";
        // Closes the composer and any modal screens so the next pass starts from the thread.
        window().dismissAllPresented();
        for (const auto& modal : window().modalViewControllers())
            modal->dismissModalViewController(false);
        runUntilIdle();
        pressBack();
        runUntilIdle();
    }
}

TEST_F(ThreadActionsTest, AThreadOpenedAgainWhileItsCommandIsOutRefusesItAndShowsWhatItDid)
{
    hub().setLoggedIn(true);
    platform("phpbb30");
    struct Case {
        const char* command;
        std::function<void(ThreadTableViewController&)> press;
    };
    const Case cases[] = {
        { "like", [](ThreadTableViewController& screen) { screen.likeClicked(*button(3)); } },
        { "moderation", [](ThreadTableViewController& screen) { screen.doModeration(ThreadActionForms::kClose); } },
        { "unsubscribe_thread",
            [this](ThreadTableViewController& screen) {
                screen.multiButtonPressed();
                ASSERT_TRUE(pressSheetButton("Unsubscribe from Thread")) << describeScreens();
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        auto screen = openThread(postsReply(1, 15, 30, 1, R"(,"canpost":true,"mod":63,"subscribed":true)"));
        ASSERT_TRUE(screen);
        transport().clearRequests();
        transport().clearRepliesToCommand(c.command);
        // The answer is delayed 6 time units, long enough to leave the screen and open it again
        // before it comes.
        transport().replyToCommand(c.command, FakeReply::json(R"({"success":true})").after(6));
        c.press(*screen);
        runUntilIdle();
        // Left at once, and opened again while the forum is still at it.
        const auto cancelled = transport().cancelledCount();
        pressBack();
        runUntilIdle();
        screen.reset();
        // Leaving the screen cancels nothing. The command keeps running without its screen.
        EXPECT_EQ(transport().cancelledCount(), cancelled) << "the command runs to its end";
        screen = openThread(postsReply(1, 15, 30, 1, R"(,"canpost":true,"mod":63,"subscribed":true)"));
        ASSERT_TRUE(screen);
        // The new screen for the same thread knows the command is still out and refuses the press.
        c.press(*screen);
        runUntilIdle();
        EXPECT_EQ(kit::Application::shared().announcements().back(), "already sending...");
        const auto loads = transport().requestsFor("get_thread").size();
        // Moves the fake clock past the delay. The command's answer then arrives, and the thread's
        // page is fetched once more to show its effect.
        advance(6);
        runUntilIdle();
        EXPECT_EQ(transport().requestsFor("get_thread").size(), loads + 1) << "the page shows what the command did";
        EXPECT_EQ(transport().requestsFor(c.command).size(), 1u);
        while (window().topAlert())
            ASSERT_TRUE(pressAlertButton("OK"));
        pressBack();
        runUntilIdle();
    }
}

TEST_F(ThreadActionsTest, ASharedPostsMailSaysWhatTheThreadShows)
{
    hub().setLoggedIn(true);
    // The text a quote starts from leaves the post's own quote out; the
    // forum showed the mail code as text.
    auto screen = openThread(R"({"success":true,"data":{"posts":[{"post_id":"2","forum_id":"12","username":"Olaf",)"
                             R"("text":"<div class=\"quotedRoot\"><b>Marta wrote:</b><br/>Which lens?</div>Number <b>40</b>, )"
                             R"(<a href=\"https://f/lens?a=1&amp;b=2\">this one</a><br/>[URL=mailto:ann@example.org]Ann[/URL]",)"
                             R"("quotable":"Number [B]40[/B], [URL=https://f/lens]this one[/URL]\n[URL=mailto:ann@example.org]Ann[/URL]",)"
                             R"("post_link":"https://f/p2"}],"total_posts":1,"page":1}})");
    ASSERT_TRUE(screen);
    screen->shareClicked(*button(2));
    ASSERT_TRUE(pressSheetButton("E-Mail")) << describeScreens();
    auto mail = std::dynamic_pointer_cast<kit::MailComposeViewController>(visibleScreen());
    ASSERT_TRUE(mail) << describeScreens();
    // The third subview of the mail screen is the body text view.
    auto body = std::dynamic_pointer_cast<kit::TextView>(mail->view()->subviews().at(2));
    ASSERT_TRUE(body);
    // The quoted post's lines are prefixed with "> ", the link becomes its text followed by the
    // URL in brackets with &amp; decoded, and the BBCode stays literal. The body ends with "Shared
    // via".
    EXPECT_NE(body->text().find(":\n\n> Marta wrote:\n> Which lens?\nNumber 40, this one (https://f/lens?a=1&b=2)\n"
                                "[URL=mailto:ann@example.org]Ann[/URL]\n\nShared via"),
        std::string::npos)
        << body->text();
    mail->cancel();
    runUntilIdle();
}

TEST_F(ThreadActionsTest, ASharedPostsMailEscapesThePluginsTextAndStaysWhenNoMailProgramTakesIt)
{
    hub().setLoggedIn(true);
    auto screen = openThread(postsReply(1, 2, 2, 1));
    ASSERT_TRUE(screen);
    screen->shareClicked(*button(2));
    ASSERT_TRUE(pressSheetButton("E-Mail")) << describeScreens();
    auto mail = std::dynamic_pointer_cast<kit::MailComposeViewController>(visibleScreen());
    ASSERT_TRUE(mail) << describeScreens();
    const auto body = mail->message().body;
    EXPECT_NE(body.find("<a href=\"https://f/p&lt;2&gt;\">Lenses</a>"), std::string::npos) << body;
    // The subject names the poster and the thread title taken from the route.
    EXPECT_EQ(mail->message().subject.find("by Olaf from thread 'Lenses'") != std::string::npos, true) << mail->message().subject;

    // No mail program here: Send fails, and the mail with the user's
    // changes is still there to send again.
    mail->setToRecipients({ "ann@example.org" });
    ASSERT_TRUE(pressBarButton("Send"));
    runUntilIdle();
    // With no mail program, Send fails and leaves the mail on screen with a reason. The recipients
    // the user entered are kept.
    EXPECT_EQ(visibleScreen(), mail) << describeScreens();
    EXPECT_FALSE(mail->failureReason().empty());
    EXPECT_EQ(mail->message().recipients, (std::vector<std::string> { "ann@example.org" }));
    mail->cancel();
    runUntilIdle();
    // Cancelling the mail returns to the thread screen.
    EXPECT_EQ(visibleScreen(), screen);
}

}

TEST_F(ThreadActionsTest, AReportOnItsWayIsRefusedBeforeItsQuestionIsAskedAgain)
{
    hub().setLoggedIn(true);
    auto screen = openThread(postsReply(1, 15, 30, 1, R"(,"canpost":true)"));
    ASSERT_TRUE(screen);
    // Reporting asks a Yes or No question first, then opens a composer for the reason.
    screen->reportClicked(*button(2));
    ASSERT_TRUE(pressAlertButton("Yes")) << describeScreens();
    auto report = composer();
    ASSERT_TRUE(report) << describeScreens();
    report->setBody("Spam.");
    transport().setHolding(true);
    // The report is held unanswered, so it is still out when the composer is closed below.
    report->doSend();
    runUntilIdle();
    // The writer leaves the composer while the forum has not answered.
    window().dismissAllPresented();
    for (const auto& modal : window().modalViewControllers())
        modal->dismissModalViewController(false);
    runUntilIdle();
    screen->reportClicked(*button(2));
    // Pressing Report again while the first report is out raises no question, only the "already
    // sending..." announcement. Just one report request is ever made.
    EXPECT_FALSE(window().topAlert()) << "not asked again while the first report is out";
    EXPECT_EQ(kit::Application::shared().announcements().back(), "already sending...");
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("report").size(), 1u);
}
