/*
 * Drives the conversations screen through the community fixture. Canned forum replies are queued
 * per command, screens are opened by route, and the requests the screen sends are read back from
 * the fake transport. listReply builds a list reply of any size and total. The tests cover page
 * counts, leaving and starting conversations on each forum platform, refused replies, the
 * signed-out notice, and reloads that arrive before setup, during another load or while a leave is
 * still held. Tests that loop over cases pop back to the root between cases, so each case opens a
 * fresh screen.
 */
#include "community/CommunityFixture.h"

#include "core/ButtonTableItem.h"
#include "core/Edition.h"
#include "core/ForumOpener.h"
#include "kit/base/NotificationCenter.h"
#include "kit/ui/Application.h"
#include "kit/ui/ErrorView.h"
#include "kit/ui/Label.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/MessageField.h"
#include "kit/ui/TabBarItem.h"
#include "messaging/ConversationViewController.h"
#include "rows/ThreadSummaryTableItem.h"
#include "reading/ThreadTableViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::ButtonTableItem;
using cq::ConversationViewController;
using cq::ThreadSummaryTableItem;
using cqtest::FakeReply;

// `n` conversations from id `first` on, of `total`; odd ids are unread.
std::string listReply(int first, int n, int total, bool canStart = true)
{
    // Example: listReply(5, 3, 3) gives ids 5, 6 and 7, with 5 and 7 unread, so row 1 is
    // conversation 6.
    std::string conversations;
    for (int i = 0; i < n; ++i) {
        const int id = first + i;
        conversations += std::string(conversations.empty() ? "" : ",") + R"({"conversation_id":)" + std::to_string(id)
            + R"(,"title":"Talk )" + std::to_string(id) + R"(","new_posts":)" + std::to_string(id % 2) + "}";
    }
    // pm_notices and sub_notices are always present, so every list reply carries badge counts.
    return R"({"success":true,"pm_notices":2,"sub_notices":0,"data":{"canstart":)" + std::string(canStart ? "true" : "false")
        + R"(,"total_conversations":)" + std::to_string(total) + R"(,"conversations":[)" + conversations + "]}}";
}

// A stand-in for the thread screen, which records how it was opened.
class ThreadStandIn : public kit::ViewController {
public:
    std::string typeName() const override { return "ThreadStandIn"; }
};

class ConversationScreenTest : public cqtest::CommunityFixture {
protected:
    void SetUp() override
    {
        CommunityFixture::SetUp();
        // Every test starts signed in on the xen10 platform unless it changes the platform itself.
        signIn("xen10", "1.2.0");
        mapStandardRoutes({ "lk://conversations" });
        navigator().map("lk://threadTableView/(initWithThreadID:)",
            [](const std::string&, const kit::Value&) { return std::make_shared<ThreadStandIn>(); });
    }

    // Opens the route, lets the first load finish, and returns the top screen, or null if that
    // screen is not a conversation screen.
    std::shared_ptr<ConversationViewController> openConversations()
    {
        open("lk://conversations");
        runUntilIdle();
        return topScreen<ConversationViewController>();
    }

    std::shared_ptr<ButtonTableItem> pager()
    {
        // The paging row is the last row of section 0; the result is null when there is no table
        // or no row.
        auto table = visibleTable();
        if (!table || table->numberOfSections() == 0 || table->numberOfRowsInSection(0) == 0)
            return nullptr;
        return itemAt<ButtonTableItem>(0, table->numberOfRowsInSection(0) - 1);
    }

    // Fills in the new-conversation composer and sends it.
    std::shared_ptr<kit::MessageController> compose(const std::string& to)
    {
        EXPECT_TRUE(pressBarButton(cqtest::BarSide::Right));
        EXPECT_TRUE(pressSheetButton("Start Conversation"));
        auto composer = topScreen<kit::MessageController>();
        if (!composer)
            return nullptr;
        // Field 0 takes the recipients and field 1 the title.
        EXPECT_TRUE(typeInto(composer->fieldView(0), to));
        EXPECT_TRUE(typeInto(composer->fieldView(1), "Meet-up"));
        composer->setBody("Saturday?");
        // The body is set directly rather than typed, so the send command is updated before send()
        // is tried.
        composer->updateSendCommand();
        EXPECT_TRUE(composer->send());
        runUntilIdle();
        return composer;
    }
};

TEST_F(ConversationScreenTest, TheListAsksForAPageAndMapsEachConversationToARow)
{
    answer("get_conversations", R"({"success":true,"data":{"canstart":true,"total_conversations":3,"conversations":[
        {"conversation_id":"12","title":"a&cms=1","preview":"See you","username":"Olaf","lastmessagetime":"Today",
         "new_posts":2,"avatarurl":"https://x/o.png","total_messages":10500},
        {"conversation_id":13,"title":"Plain","new_posts":0},
        {"conversation_id":"13/../x","title":"Odd"}]}})");
    // The page size comes from the preferences, which are read again after the default is set, and
    // it shows up as perpage 20.
    defaults().setObject("CQ_THREADS_PER_FETCH", 20);
    hub().readPreferences();
    auto screen = openConversations();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "Conversations");
    EXPECT_EQ(screen->tabBarItem()->image(), "tabEnvelope.png");
    EXPECT_EQ(formOf(last()), (Fields { { "cmd", "get_conversations" }, { "page", "1" }, { "perpage", "20" },
                                  { "previewtype", std::to_string(hub().pPreviewType()) } }));

    // Both string and numeric ids are accepted, and the last row is the paging caption.
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "a&cms=1", "Plain", "Odd", "You are on page 1 of 1.\nThere are 3 conversations." }));
    auto first = itemAt<ThreadSummaryTableItem>(0, 0);
    ASSERT_TRUE(first);
    // The title cannot turn the thread screen into an article.
    EXPECT_EQ(first->URL(), "lk://threadTableView/12?title=a%26cms%3D1&conversation=true");
    EXPECT_EQ(first->threadSummary(), "See you");
    EXPECT_EQ(first->threadPoster(), "Olaf");
    EXPECT_EQ(first->threadDate(), "Today");
    EXPECT_EQ(first->threadNew(), 2);
    EXPECT_FALSE(first->threadAnnouncement());
    EXPECT_EQ(first->threadAvatar(), "https://x/o.png");
    EXPECT_EQ(first->threadID(), 12);
    // 10500 messages show as '10K+'.
    EXPECT_EQ(first->threadPosts(), "10K+");
    auto plain = itemAt<ThreadSummaryTableItem>(0, 1);
    EXPECT_EQ(plain->threadPosts(), std::nullopt) << "without a message count the row shows none";
    auto odd = itemAt<ThreadSummaryTableItem>(0, 2);
    EXPECT_EQ(odd->URL(), "") << "an id that is not a number opens nothing";
    EXPECT_EQ(odd->threadID(), -1);

    // A tap opens the conversation in the thread screen and remembers an unread row.
    ASSERT_TRUE(tapRow(0, 0));
    EXPECT_TRUE(topScreen<ThreadStandIn>());
    EXPECT_EQ(navigator().lastOpen()->url, "lk://threadTableView/12?title=a%26cms%3D1&conversation=true");
    // The first row had two new posts, so it is kept as the tapped row.
    EXPECT_EQ(screen->tappedItem(), first);
}

TEST_F(ConversationScreenTest, TheTappedRowIsDroppedWhenTheRowsAreRebuilt)
{
    answer("get_conversations", listReply(1, 3, 3));
    auto screen = openConversations();
    ASSERT_TRUE(screen);
    screen->setTappedItem(itemAt<ThreadSummaryTableItem>(0, 0));
    ASSERT_TRUE(screen->tappedItem());
    // A reloadPMs notice rebuilds the rows, which drops the tapped row and sends a second list
    // request.
    kit::NotificationCenter::defaultCenter().post("reloadPMs");
    runUntilIdle();
    EXPECT_FALSE(screen->tappedItem());
    EXPECT_EQ(transport().requestsFor("get_conversations").size(), 2u);

    // The badge is cleared and the list reloads on the next appearance.
    screen->tabBarItem()->setBadgeValue("3");
    // refreshPMs clears the badge at once but only flags a reload; viewWillAppear consumes the
    // flag with the third request.
    kit::NotificationCenter::defaultCenter().post("refreshPMs");
    EXPECT_FALSE(screen->tabBarItem()->badgeValue());
    EXPECT_TRUE(screen->reloadOnAppear());
    screen->viewWillAppear(false);
    EXPECT_FALSE(screen->reloadOnAppear());
    EXPECT_EQ(transport().requestsFor("get_conversations").size(), 3u);
}

TEST_F(ConversationScreenTest, TheThreadScreenShowsTheConversationAndItsLastPageMarksTheRowRead)
{
    mapStandardRoutes({ "lk://threadTableView/(initWithThreadID:)" });
    answer("get_conversations", listReply(7, 1, 1));
    answer("get_conversation", R"({"success":true,"data":{"title":"Talk 7","total_posts":1,"page":1,
        "posts":[{"post_id":"70","username":"Olaf","text":"See you at the pier"}]}})");
    auto screen = openConversations();
    ASSERT_TRUE(screen);
    auto row = itemAt<ThreadSummaryTableItem>(0, 0);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->threadNew(), 1);
    ASSERT_TRUE(tapRow(0, 0));
    runUntilIdle();
    auto thread = topScreen<cq::ThreadTableViewController>();
    ASSERT_TRUE(thread);
    // The thread screen loads the conversation with get_conversation rather than a thread command.
    EXPECT_EQ(formOf(last()).front(), (std::pair<std::string, std::string> { "cmd", "get_conversation" }));
    EXPECT_EQ(row->threadNew(), 0) << "its only page is its last";
}

TEST_F(ConversationScreenTest, ThePageStripAndThePagingRowFollowTheTotal)
{
    struct Case {
        int total;
        int page;
        const char* left;
        const char* right;
        const char* caption;
        double header;
    } cases[] = {
        { 10, 1, nullptr, nullptr, "You are on page 1 of 1.\nThere are 10 conversations.", 0 },
        { 1, 1, nullptr, nullptr, "You are on page 1 of 1.\nThere is 1 conversation.", 0 },
        { 11, 1, nullptr, "Next Page", "You are on page 1 of 2.\nThere are 11 conversations.", 40 },
        { 25, 2, "Previous Page", "Next Page", "You are on page 2 of 3.\nThere are 25 conversations.", 40 },
        { 25, 3, "Previous Page", nullptr, "You are on page 3 of 3.\nThere are 25 conversations.", 40 },
    };
    // One reply is queued per case, in order: opening the screen takes case 0, and each page
    // change takes the next, with at most 10 rows each.
    for (const auto& c : cases)
        transport().replyToCommand("get_conversations", FakeReply::json(listReply(1, std::min(c.total, 10), c.total)));
    auto screen = openConversations();
    ASSERT_TRUE(screen);
    // Pages hold 10 conversations: 11 give 2 pages and 25 give 3. With more than one page, the
    // strip sits in a 40-point table header; with one page, the header is 0 high and holds no
    // strip.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.total);
        if (i > 0) {
            // Each case after the first is loaded by a page change, whose request carries that
            // page number.
            screen->pageChanged(*screen->pageTabStrip(), c.page);
            runUntilIdle();
            EXPECT_EQ(last().field("page"), std::to_string(c.page));
        }
        auto row = pager();
        ASSERT_TRUE(row);
        // The previous button appears only past page 1, and the next button only before the last
        // page.
        EXPECT_EQ(row->lButtonText(), c.left ? std::optional<std::string>(c.left) : std::nullopt);
        EXPECT_EQ(row->rButtonText(), c.right ? std::optional<std::string>(c.right) : std::nullopt);
        EXPECT_EQ(row->caption(), c.caption);
        EXPECT_EQ(visibleTable()->tableHeaderView()->frame().height, c.header);
        EXPECT_EQ(screen->pageTabStrip()->superview() == visibleTable()->tableHeaderView(), c.header == 40);
    }
}

TEST_F(ConversationScreenTest, AnEmptyListSaysSo)
{
    answer("get_conversations", listReply(1, 0, 0));
    auto screen = openConversations();
    ASSERT_TRUE(screen);
    auto empty = std::dynamic_pointer_cast<kit::ErrorView>(screen->emptyView());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title(), "No Conversations");
    EXPECT_EQ(empty->subtitle(), "You have no ongoing conversations.");
}

TEST_F(ConversationScreenTest, LeavingFollowsThePlatform)
{
    struct Case {
        const char* platform;
        const char* button; // the answer to XenForo's question
        const char* deleteType;
        bool sends;
    } cases[] = {
        { "xen10", "Accept Messages", "delete", true },
        { "xen10", "Remove Forever", "delete_ignore", true },
        { "xen10", "Cancel", nullptr, false },
        { "ipb3", nullptr, nullptr, true },
        { "vb50", nullptr, nullptr, true },
        { "vb40", nullptr, nullptr, false },
        { "vb38", nullptr, nullptr, false },
        { "mybb16", nullptr, nullptr, false },
        { "phpbb30", nullptr, nullptr, false },
    };
    answer("get_conversations", listReply(5, 3, 3));
    answer("leave_conversation", R"({"success":true})");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + (c.button ? c.button : ""));
        // Only xen10 asks the question. ipb3 and vb50 leave at once without a delete_type, and the
        // other platforms send nothing.
        hub().setForumPlatform(c.platform);
        auto screen = openConversations();
        ASSERT_TRUE(screen);
        transport().clearRequests();
        // Row 1 is conversation 6, as the expected conversationid shows.
        ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 1 }));
        if (c.button) {
            EXPECT_EQ(alertText(), "Leave Conversation: Do you want to accept future messages in this conversation if they are sent "
                                   "or completely remove this conversation forever?");
            ASSERT_TRUE(pressAlertButton(c.button));
        }
        runUntilIdle();
        if (!c.sends) {
            EXPECT_TRUE(transport().requests().empty());
        } else {
            Fields expected { { "cmd", "leave_conversation" }, { "conversationid", "6" } };
            if (c.deleteType)
                expected.emplace_back("delete_type", c.deleteType);
            EXPECT_EQ(sent("leave_conversation"), expected);
            EXPECT_EQ(transport().requests().back().command(), "get_conversations") << "the list reloads";
        }
        // Three conversations fill rows 0 to 2, so row 3 is the paging row.
        EXPECT_FALSE(visibleTable()->userDeletesRow({ 0, 3 })) << "the paging row cannot be swiped";
        // Popping back to the root lets the next case open a new screen on the new platform.
        window().visibleNavigationController()->popToRootViewController(false);
    }
}

TEST_F(ConversationScreenTest, LeavingThePagesOnlyConversationStepsBackAPage)
{
    hub().setForumPlatform("ipb3");
    answer("leave_conversation", R"({"success":true})");
    struct Case {
        int page;
        int reloaded;
    } cases[] = { { 3, 2 }, { 1, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Every list reply states 21 conversations with a single row, so on page 3 that row is the
        // only one.
        answer("get_conversations", listReply(21, 1, 21));
        auto screen = openConversations();
        ASSERT_TRUE(screen);
        if (c.page != 1) {
            screen->pageChanged(*screen->pageTabStrip(), c.page);
            runUntilIdle();
        }
        ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 0 }));
        runUntilIdle();
        // Leaving the last row of page 3 reloads page 2; on page 1 there is no earlier page, so
        // page 1 reloads.
        EXPECT_EQ(last().field("page"), std::to_string(c.reloaded));
        EXPECT_EQ(screen->currentPage(), c.reloaded);
        window().visibleNavigationController()->popToRootViewController(false);
    }
}

TEST_F(ConversationScreenTest, ASwipeRepeatedWhileTheLeaveIsOnItsWaySendsItOnce)
{
    hub().setForumPlatform("ipb3");
    answer("get_conversations", listReply(5, 3, 3));
    answer("leave_conversation", R"({"success":true})");
    auto screen = openConversations();
    ASSERT_TRUE(screen);
    transport().clearRequests();
    // Holding keeps replies back until they are released, so the leave stays on its way.
    transport().setHolding(true);
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 1 }));
    // A second swipe while the leave is held sends nothing more.
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 1 }));
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("leave_conversation").size(), 1u);
    // Answered, but the list without the row is still on its way.
    transport().releaseHeld(1);
    runUntilIdle();
    ASSERT_EQ(transport().requestsFor("get_conversations").size(), 1u);
    // The leave has been answered but its reload is still held, and a swipe is still refused.
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 1 }));
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("leave_conversation").size(), 1u);

    // Once the list has come, a swipe sends again.
    transport().setHolding(false);
    // Releasing everything delivers the reload, after which a row may be left again.
    transport().releaseAllHeld();
    runUntilIdle();
    transport().clearRequests();
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 1 }));
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("leave_conversation").size(), 1u);
}

TEST_F(ConversationScreenTest, ASwipeWhileTheLeaveIsOutIsRefusedBeforeItsQuestion)
{
    hub().setForumPlatform("xen10");
    answer("get_conversations", listReply(5, 3, 3));
    answer("leave_conversation", R"({"success":true})");
    ASSERT_TRUE(openConversations());
    transport().clearRequests();
    transport().setHolding(true);
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 1 }));
    ASSERT_TRUE(pressAlertButton("Remove Forever"));
    // On xen10, the second swipe is refused before any question is asked, with an announcement
    // instead.
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 1 }));
    EXPECT_EQ(alertText(), "") << "nothing to answer for what is already on its way";
    EXPECT_EQ(kit::Application::shared().announcements().back(), "already sending...");
    EXPECT_EQ(transport().requestsFor("leave_conversation").size(), 1u);
}

TEST_F(ConversationScreenTest, AListThatShrankBelowThePageShowsItsLastPageWithItsStrip)
{
    answer("get_conversations", listReply(1, 10, 25));
    auto screen = openConversations();
    ASSERT_TRUE(screen);
    // 25 conversations make 3 pages, and the test moves to the last one.
    screen->pageChanged(*screen->pageTabStrip(), 3);
    runUntilIdle();
    ASSERT_EQ(screen->currentPage(), 3);

    // Conversations left elsewhere: fifteen are left, page 3 is gone.
    transport().clearRepliesToCommand("get_conversations");
    // Queued in order: the reload of page 3 gets an empty page of a 15-conversation list, and the
    // follow-up request for page 2 gets conversations 11 to 15.
    transport().replyToCommand("get_conversations", FakeReply::json(listReply(1, 0, 15)));
    transport().replyToCommand("get_conversations", FakeReply::json(listReply(11, 5, 15)));
    screen->reloadPressed();
    runUntilIdle();
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_EQ(last().field("page"), "2");
    // 15 conversations make 2 pages, and the strip stays in the header.
    EXPECT_EQ(screen->pageTabStrip()->numberOfPages(), 2);
    EXPECT_EQ(screen->pageTabStrip()->superview(), visibleTable()->tableHeaderView());
    ASSERT_TRUE(pager());
    EXPECT_EQ(pager()->caption(), "You are on page 2 of 2.\nThere are 15 conversations.");
}

TEST_F(ConversationScreenTest, StartingAConversationIsOfferedOnlyWhenTheForumAllowsIt)
{
    answer("get_conversations", listReply(1, 1, 1, false));
    auto screen = openConversations();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
    // With canstart false, Start Conversation is left out of the sheet.
    auto sheet = window().topActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string> { "Refresh Page", "Cancel" }));
    // While the sheet is open, the right button is disabled and the back button hidden; choosing
    // an entry restores both.
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem()->isEnabled()) << "the menu's button waits for the menu";
    EXPECT_TRUE(screen->navigationItem().hidesBackButton());
    ASSERT_TRUE(pressSheetButton("Refresh Page"));
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_FALSE(screen->navigationItem().hidesBackButton());
    runUntilIdle();

    answer("get_conversations", listReply(1, 1, 1, true));
    screen->reloadPressed();
    runUntilIdle();
    // The refusal is shown as an alert, which must be dismissed before the composer is checked.
    answer("start_conversation", R"({"success":false,"message":"Priya does not take conversations."})");
    auto composer = compose("Priya");
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->fields()[0]->placeholder(), "Separate recipients with ;");
    EXPECT_EQ(sent("start_conversation"), (Fields { { "cmd", "start_conversation" }, { "recipients", "Priya" },
                                              { "title", "Meet-up" }, { "message", "Saturday?" } }));
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_FALSE(composer->isShowingActivity()) << "a refused start gives Send back";
    EXPECT_TRUE(composer->navigationItem().rightBarButtonItem()->isEnabled());

    answer("start_conversation", R"({"success":true})");
    transport().clearRequests();
    ASSERT_TRUE(composer->send());
    runUntilIdle();
    EXPECT_TRUE(topScreen<ConversationViewController>()) << "the composer closed";
    EXPECT_EQ(transport().requests().back().command(), "get_conversations") << "the list reloads";
}

TEST_F(ConversationScreenTest, IPBoardAsksBetweenInvitationAndCopyForSeveralRecipients)
{
    // ipb3 asks Invitation or Copy only when the recipients hold a separator; a single recipient
    // is sent as an invitation without a question.
    hub().setForumPlatform("ipb3");
    answer("get_conversations", listReply(1, 1, 1));
    answer("start_conversation", R"({"success":true})");
    struct Case {
        const char* to;
        const char* button;
        const char* type; // none: nothing is sent
    } cases[] = {
        { "Priya", nullptr, "invitation" },
        { "Priya;Olaf", "Invitation", "invitation" },
        { "Priya; Olaf", "Copy", "copy" },
        { "Priya;Olaf", "Cancel", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.to) + " " + (c.button ? c.button : ""));
        auto screen = openConversations();
        ASSERT_TRUE(screen);
        transport().clearRequests();
        auto composer = compose(c.to);
        ASSERT_TRUE(composer);
        if (c.button) {
            EXPECT_EQ(alertText(), "Start Conversation: Start as Invitation or Copy?  Invitation has all recipients in conversation, "
                                   "Copy sends a separate conversation to each member.");
            ASSERT_TRUE(pressAlertButton(c.button));
            runUntilIdle();
        }
        if (c.type) {
            // The recipients go out as typed, blank included, together with the chosen type.
            EXPECT_EQ(sent("start_conversation"), (Fields { { "cmd", "start_conversation" }, { "recipients", c.to },
                                                      { "title", "Meet-up" }, { "message", "Saturday?" }, { "type", c.type } }));
            EXPECT_TRUE(topScreen<ConversationViewController>());
        } else {
            EXPECT_TRUE(transport().requestsFor("start_conversation").empty());
            EXPECT_EQ(visibleScreen(), composer) << "the composer stays";
            EXPECT_FALSE(composer->isShowingActivity()) << "and can send again";
            // The composer is dismissed by hand so that popping to the root starts the next case
            // clean.
            composer->dismiss(false);
        }
        window().visibleNavigationController()->popToRootViewController(false);
    }
}

TEST_F(ConversationScreenTest, ARefusedReplyChangesTheBadgesOnlyWhenItStatesCounts)
{
    // Records setCounts notifications in posted.
    watch({ "setCounts" });
    answer("get_conversations", R"({"success":false,"message":"Conversations are off."})");
    auto screen = openConversations();
    ASSERT_TRUE(screen);
    EXPECT_EQ(alertText(), "Error: Conversations are off.");
    EXPECT_TRUE(posted.empty()) << "a reply without counts leaves the badges";
    ASSERT_TRUE(pressAlertButton("OK"));

    // A refused reply that does carry pm_notices posts setCounts once, even with sub_notices null.
    answer("get_conversations", R"({"success":false,"message":"Later.","pm_notices":4,"sub_notices":null})");
    screen->reloadPressed();
    runUntilIdle();
    EXPECT_EQ(posted, (std::vector<std::string> { "setCounts" }));
    ASSERT_TRUE(pressAlertButton("OK"));

    answer("get_conversations", listReply(1, 1, 1));
    screen->reloadPressed();
    runUntilIdle();
    // listReply always includes both counts, so the successful reply posts a second setCounts.
    EXPECT_EQ(posted.size(), 2u) << "a list reply always brings its counts";
}

TEST_F(ConversationScreenTest, SignedOutTheScreenShowsOnlyItsNotice)
{
    hub().setLoggedIn(false);
    auto screen = openConversations();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(transport().requests().empty());
    ASSERT_TRUE(screen->loggedOutLabel());
    EXPECT_EQ(screen->loggedOutLabel()->text(), "You must be logged in to view your conversations.");
    EXPECT_EQ(screen->loggedOutLabel()->tag(), ConversationViewController::kLoggedOutLabelTag);
    EXPECT_TRUE(visibleTable()->isHidden());
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());

    // Signing in and coming back shows the list.
    hub().setLoggedIn(true);
    answer("get_conversations", listReply(1, 2, 2));
    // Signing in alone does not reload; the screen is flagged to reload and then made to appear.
    screen->setReloadOnAppear(true);
    screen->viewWillAppear(false);
    runUntilIdle();
    EXPECT_TRUE(screen->loggedOutLabel()->isHidden());
    EXPECT_FALSE(visibleTable()->isHidden());
    // Two conversations plus the paging row make three rows.
    EXPECT_EQ(rowTexts(0).size(), 3u);
}

TEST_F(ConversationScreenTest, AReloadBeforeTheListIsSetUpWaitsForIt)
{
    // The shell builds the tab without showing it and asks for reloads on
    // every return to the foreground.
    answer("get_conversations", listReply(1, 10, 25));
    // Created without being shown, the screen has no view yet, so a reloadPMs notice sends
    // nothing.
    auto unseen = ConversationViewController::initWithNavigatorURL("lk://conversations", kit::Value::object());
    kit::NotificationCenter::defaultCenter().post("reloadPMs");
    runUntilIdle();
    EXPECT_TRUE(transport().requestsFor("get_conversations").empty()) << "the list loads with the view";
    // Asking for the view sets up the list and sends the first request; 25 conversations put the
    // strip in the header.
    unseen->view();
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("get_conversations").size(), 1u);
    EXPECT_EQ(unseen->pageTabStrip()->superview(), unseen->tableView()->tableHeaderView());

    // Shown signed out, then signed in elsewhere: the reload sets the list up.
    hub().setLoggedIn(false);
    auto screen = openConversations();
    ASSERT_TRUE(screen);
    hub().setLoggedIn(true);
    kit::NotificationCenter::defaultCenter().post("reloadPMs");
    runUntilIdle();
    EXPECT_FALSE(visibleTable()->isHidden());
    EXPECT_TRUE(screen->loggedOutLabel()->isHidden());
    EXPECT_EQ(screen->pageTabStrip()->superview(), visibleTable()->tableHeaderView());
    // Ten rows of the first page plus the paging row.
    EXPECT_EQ(rowTexts(0).size(), 11u);
}

TEST_F(ConversationScreenTest, ALoadAskedForAgainReplacesTheRunningOneAndPullingStillWorks)
{
    answer("get_conversations", listReply(1, 10, 25));
    auto screen = openConversations();
    ASSERT_TRUE(screen);
    transport().setHolding(true);
    transport().clearRequests();
    // Two refreshes, a page change and a reloadPMs notice make four held list requests.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
        ASSERT_TRUE(pressSheetButton("Refresh Page"));
    }
    screen->pageChanged(*screen->pageTabStrip(), 2);
    kit::NotificationCenter::defaultCenter().post("reloadPMs");
    EXPECT_EQ(transport().requestsFor("get_conversations").size(), 4u);
    EXPECT_EQ(transport().cancelledCount(), 3u) << "each load replaced the one before";
    transport().releaseAllHeld();
    runUntilIdle();
    // Once the held replies arrive, no load is left running.
    EXPECT_FALSE(screen->isLoadingList());

    transport().setHolding(false);
    transport().clearRequests();
    ASSERT_TRUE(pullToRefresh());
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("get_conversations").size(), 1u) << "a pull reloads";
}

// The screen that opened the forum, in the multi-forum edition.
class OpenerStandIn : public kit::ViewController, public cq::ForumOpener {
public:
    // Counts calls, so the test can tell how often the screen went home.
    void backPressed() override { ++backs; }
    int backs = 0;
};

TEST_F(ConversationScreenTest, TheMultiForumEditionGoesHomeFromTheMenuOrExit)
{
    // Setting cqIsBranded to 0 selects the multi-forum edition, where the menu offers Home and the
    // bar offers Exit.
    cq::cqIsBranded = 0;
    auto opener = std::make_shared<OpenerStandIn>();
    // The route always returns this one opener, so its count can be read after the screen calls
    // it.
    navigator().map("lk://home", [opener](const std::string&, const kit::Value&) { return opener; }, kit::RouteKind::Shared);
    open("lk://home");
    // The exit URL names the opener's route, so Home and Exit both reach its backPressed.
    hub().setExitURL("lk://home");
    answer("get_conversations", listReply(1, 1, 1, false));
    auto screen = openConversations();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
    EXPECT_EQ(window().topActionSheet()->buttonTitles(), (std::vector<std::string> { "Refresh Page", "Home", "Cancel" }));
    ASSERT_TRUE(pressSheetButton("Home"));
    EXPECT_EQ(opener->backs, 1);
    ASSERT_TRUE(pressBarButton("Exit"));
    EXPECT_EQ(opener->backs, 2);
}

}
