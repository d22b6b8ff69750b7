/*
 * Exercises the private-message list screen: folder tabs, paging, rows, deletion, composing and
 * the notices shown when messaging cannot be used. SetUp signs in on a vb40 forum, stores 15
 * messages per page in the defaults and reads them, and gives canned replies for the folders and a
 * three-message list. It also routes message URLs to a stub that records each route's id and query
 * in `opened`, so taps can be checked without loading a message. `message` and `listReply` build
 * list replies, and the helpers below reach the tabs, the message rows and the paging row. Several
 * tests hold the fake transport to check the order in which replies arrive.
 */
#include "core/ForumScreenFixture.h"

#include "core/ButtonTableItem.h"
#include "core/ForumOpener.h"
#include "core/PageTabStrip.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/MessageField.h"
#include "kit/ui/TabItem.h"
#include "kit/ui/TabStrip.h"
#include "messaging/PMTabItem.h"
#include "messaging/PMTableDataSource.h"
#include "messaging/PMTableViewController.h"
#include "rows/ThreadSummaryTableItem.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using cq::PMTableViewController;
using cqtest::FakeReply;

// The id is stored as a string, and an empty title becomes "Message N". Odd ids are marked unread,
// so message 13 has `new_pm` 1.
kit::Value message(int id, std::string title = {})
{
    kit::Value pm = kit::Value::object();
    pm.set("id", std::to_string(id));
    pm.set("title", title.empty() ? "Message " + std::to_string(id) : std::move(title));
    pm.set("message", "Preview " + std::to_string(id));
    pm.set("pm_timestamp", "Yesterday");
    pm.set("new_pm", id % 2);
    pm.set("username", "Marta");
    pm.set("to_usernames", "demo, Olaf");
    pm.set("avatarurl", "https://forum.example.com/avatar/" + std::to_string(id) + ".png");
    return pm;
}

// Builds `count` messages numbered from `first`; `listReply(2, 2, 2)` gives messages 2 and 3.
// `total_pms` is set separately, so a short list can claim many pages, and each reply carries
// `pm_notices` 3 for the counts tests.
std::string listReply(int count, int total, int first = 1)
{
    kit::Value pms = kit::Value::array();
    for (int i = first; i < first + count; ++i) {
        pms.push(message(i));
    }
    kit::Value data = kit::Value::object();
    data.set("pms", std::move(pms));
    data.set("total_pms", total);
    kit::Value reply = kit::Value::object();
    reply.set("success", true);
    reply.set("data", std::move(data));
    reply.set("pm_notices", 3);
    return reply.toJson();
}

// The folder ids are string keys, including "0" and "-1".
constexpr const char* kFolders = R"({"success":true,"data":{"folders":{"0":"Posteingang","4":"Club","-1":"Gesendet"}}})";

class PMListTest : public cqtest::ForumScreenFixture {
protected:
    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        mapStandardRoutes({ "lk://PMs" });
        // Replaces the real detail route. Each open records "id query-JSON" and returns an empty
        // screen, so a tap only shows which route and query would have opened.
        navigator().map("lk://PMs/(initWithPMID:)", [this](const std::string& id, const kit::Value& query) {
            opened.push_back(id + " " + query.toJson());
            return std::make_shared<cqtest::BaseScreen>();
        });
        hub().setForumPlatform("vb40");
        hub().setForumVersion("1.8.0");
        hub().setLoggedIn(true);
        defaults().setObject("CQ_POSTS_PER_PAGE", 15);
        // The default has to be read into the preferences for `perpage` to go out as 15.
        hub().readPreferences();
        answer("get_pm_folders", kFolders);
        answer("get_pms", listReply(3, 3));
    }

    std::shared_ptr<PMTableViewController> openList()
    {
        auto screen = std::dynamic_pointer_cast<PMTableViewController>(open("lk://PMs"));
        runUntilIdle();
        return screen;
    }

    std::vector<std::string> tabTitles(const PMTableViewController& screen)
    {
        std::vector<std::string> out;
        for (const auto& tab : screen.folders()) {
            // Each entry reads "title=folder", for example "Club=4".
            out.push_back(tab->title() + "=" + std::to_string(tab->folder()));
        }
        return out;
    }

    std::shared_ptr<cq::ThreadSummaryTableItem> messageRow(int row)
    {
        // Message rows sit in section 0, in list order.
        return std::dynamic_pointer_cast<cq::ThreadSummaryTableItem>(visibleTable()->objectAtIndexPath({ 0, row }));
    }

    std::shared_ptr<cq::ButtonTableItem> pagingRow()
    {
        auto table = visibleTable();
        // The paging button is always the last row of section 0, after the messages.
        return std::dynamic_pointer_cast<cq::ButtonTableItem>(table->objectAtIndexPath({ 0, table->numberOfRowsInSection(0) - 1 }));
    }

    std::vector<std::string> opened;
};

TEST_F(PMListTest, FolderTabsFollowThePlatform)
{
    struct Case {
        const char* platform;
        const char* folders;
        std::vector<std::string> tabs;
    };
    // vb40 puts Inbox=0 and Sent Items=-1 before the forum's folders, and mybb16 puts Inbox=1 and
    // Sent Items=2 before them. phpbb30 keeps the forum's own names. vb50 and xen10 add no
    // built-in tabs.
    const Case cases[] = {
        { "vb40", R"({"4":"Club"})", { "Inbox=0", "Sent Items=-1", "Club=4" } },
        { "mybb16", R"({"3":"Club"})", { "Inbox=1", "Sent Items=2", "Club=3" } },
        // The folder under "0" comes first and only once.
        { "phpbb30", R"({"-1":"Outbox","0":"Posteingang","4":"Club"})", { "Posteingang=0", "Outbox=-1", "Club=4" } },
        { "vb50", R"({"7":"Notes"})", { "Notes=7" } },
        // A folder id that is not a whole number gets no tab.
        { "xen10", R"({"x&y":"Odd","2":"Kept"})", { "Kept=2" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        hub().setForumPlatform(c.platform);
        // The case's folder object is spliced into an otherwise fixed reply.
        answer("get_pm_folders", std::string(R"({"success":true,"data":{"folders":)") + c.folders + "}}");
        // Cleared so that `sent` reads this run's first `get_pms`, not one left from an earlier
        // case.
        transport().clearRequests();
        auto screen = openList();
        ASSERT_TRUE(screen);
        EXPECT_EQ(tabTitles(*screen), c.tabs);
        ASSERT_TRUE(screen->folderBar());
        EXPECT_EQ(screen->folderBar()->selectedTabIndex(), 0);
        // The first list is folder 0, whatever the first tab says.
        EXPECT_EQ(sent("get_pms"), (Fields { { "cmd", "get_pms" }, { "perpage", "15" }, { "folderid", "0" }, { "page", "1" } }));
        pressBack();
        runUntilIdle();
    }
}

TEST_F(PMListTest, ChoosingAFolderShowsItsFirstPageAndTheSentFolderShowsRecipients)
{
    for (const char* platform : { "vb40", "mybb16" }) {
        SCOPED_TRACE(platform);
        hub().setForumPlatform(platform);
        // 40 messages at 15 per page make three pages, so a Next Page button exists.
        answer("get_pms", listReply(3, 40));
        auto screen = openList();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(pressButton("Next Page"));
        runUntilIdle();
        EXPECT_EQ(screen->currentPage(), 2);
        EXPECT_EQ(messageRow(0)->threadPoster(), "Marta");

        // Tab 1 is Sent Items on both platforms. Choosing it loads page 1 of that folder, whose
        // rows show the recipients instead of the sender.
        ASSERT_TRUE(screen->folderBar()->tapTab(1));
        runUntilIdle();
        const std::string sentFolder = std::string(platform) == "mybb16" ? "2" : "-1";
        EXPECT_EQ(sent("get_pms"), (Fields { { "cmd", "get_pms" }, { "perpage", "15" }, { "folderid", sentFolder }, { "page", "1" } }));
        EXPECT_EQ(screen->currentPage(), 1);
        EXPECT_EQ(messageRow(0)->threadPoster(), "demo, Olaf");
        pressBack();
        runUntilIdle();
    }
}

TEST_F(PMListTest, RowsCarryTheMessageAndOpenItsEscapedRoute)
{
    kit::Value pms = kit::Value::array();
    // Three awkward rows follow. The first title holds `&`, `=` and a non-ASCII letter. The second
    // id is not a number, and the third id is a JSON number rather than a string.
    pms.push(message(12, "x&folderid=-1 ü"));
    auto odd = message(13);
    odd.set("id", "13 OR 1=1");
    pms.push(std::move(odd));
    auto numeric = message(14);
    numeric.set("id", 14);
    pms.push(std::move(numeric));
    answer("get_pms", R"({"success":true,"data":{"total_pms":3,"pms":)" + pms.toJson() + "}}");
    auto screen = openList();
    ASSERT_TRUE(screen);

    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "x&folderid=-1 ü", "Message 13", "Message 14", pagingRow()->displayText() }));
    auto row = messageRow(0);
    // The title is percent-encoded as UTF-8 (ü becomes `%C3%BC`), so it cannot add a second
    // `folderid`. The folder shown, 0, is appended.
    EXPECT_EQ(row->URL(), "lk://PMs/12?title=x%26folderid%3D-1%20%C3%BC&folderid=0");
    EXPECT_EQ(row->threadSummary(), "Preview 12");
    EXPECT_EQ(row->threadDate(), "Yesterday");
    EXPECT_EQ(row->threadAvatar(), "https://forum.example.com/avatar/12.png");
    EXPECT_EQ(row->threadID(), 12);
    EXPECT_TRUE(row->isPM());
    EXPECT_TRUE(row->showPreview());
    EXPECT_EQ(messageRow(1)->URL(), "") << "an id that is not a whole number opens nothing";
    EXPECT_EQ(messageRow(2)->URL(), "lk://PMs/14?title=Message%2014&folderid=0");

    // A tap clears the unread mark and opens the message.
    auto unread = messageRow(2);
    unread->setThreadNew(1);
    ASSERT_TRUE(tapRow(0, 2));
    // The tap clears the unread mark before the route opens.
    EXPECT_EQ(unread->threadNew(), 0);
    ASSERT_EQ(opened.size(), 1u);
    // The stub receives the id and a query object with the title and the folder as strings.
    EXPECT_EQ(opened[0], R"(14 {"title":"Message 14","folderid":"0"})");
    pressBack();
    ASSERT_TRUE(tapRow(0, 1));
    // The row without a URL opens nothing, so the count stays at one.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(PMListTest, HeaderAndPagingRowFollowThePage)
{
    struct Case {
        const char* name;
        int total;
        int page;
        double header;
        const char* left;
        const char* right;
        const char* caption;
    };
    // The page count is total divided by 15, rounded up, so 16 gives 2 pages and 31 gives 3. With
    // more than one page, the header grows from 40 to 80 to hold the page strip. Each paging
    // button appears only where that page exists, and the caption switches to the singular for one
    // message.
    const Case cases[] = {
        { "15 of 15", 15, 1, 40, "", "", "You are on page 1 of 1.\nThere are 15 messages in this folder." },
        { "16", 16, 1, 80, "", "Next Page", "You are on page 1 of 2.\nThere are 16 messages in this folder." },
        { "page 2 of 2", 16, 2, 80, "Previous Page", "", "You are on page 2 of 2.\nThere are 16 messages in this folder." },
        { "page 2 of 3", 31, 2, 80, "Previous Page", "Next Page", "You are on page 2 of 3.\nThere are 31 messages in this folder." },
        { "one message", 1, 1, 40, "", "", "You are on page 1 of 1.\nThere is 1 message in this folder." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer("get_pms", listReply(1, c.total, 1));
        auto screen = openList();
        ASSERT_TRUE(screen);
        if (c.page == 2) {
            // Case "page 2" moves forward once after the first page has loaded.
            screen->loadNextPage();
            runUntilIdle();
        }
        EXPECT_EQ(screen->currentPage(), c.page);
        auto header = visibleTable()->tableHeaderView();
        ASSERT_TRUE(header);
        EXPECT_EQ(header->frame().height, c.header);
        EXPECT_EQ(screen->pageTabStrip()->superview() == header, c.header == 80);
        auto paging = pagingRow();
        ASSERT_TRUE(paging);
        EXPECT_EQ(paging->lButtonText().value_or(""), c.left);
        EXPECT_EQ(paging->rButtonText().value_or(""), c.right);
        EXPECT_EQ(paging->caption(), c.caption);
        pressBack();
        runUntilIdle();
    }
}

TEST_F(PMListTest, PagingStaysWithinThePagesAndFollowsThePageStrip)
{
    // 31 messages make three pages.
    answer("get_pms", listReply(15, 31));
    auto screen = openList();
    ASSERT_TRUE(screen);
    transport().clearRequests();
    screen->loadPreviousPage();
    // Page 1 has no previous page, so nothing is requested.
    EXPECT_TRUE(transport().requests().empty());

    screen->pageChanged(*screen->pageTabStrip(), 3);
    runUntilIdle();
    // Choosing page 3 on the strip sends `page` 3, the fourth field after cmd, perpage and
    // folderid.
    EXPECT_EQ(sent("get_pms").at(3), (std::pair<std::string, std::string> { "page", "3" }));
    transport().clearRequests();
    screen->loadNextPage();
    // Page 3 is the last page, so going forward sends nothing, while going back lands on page 2.
    EXPECT_TRUE(transport().requests().empty());
    screen->loadPreviousPage();
    runUntilIdle();
    EXPECT_EQ(screen->currentPage(), 2);
}

TEST_F(PMListTest, AnEmptyFolderShowsTheEmptyTexts)
{
    answer("get_pms", listReply(0, 0));
    auto screen = openList();
    ASSERT_TRUE(screen);
    // An empty folder has no sections at all, not even the paging row, and the data source
    // supplies the empty-state texts.
    EXPECT_EQ(visibleTable()->numberOfSections(), 0);
    auto source = std::dynamic_pointer_cast<cq::PMTableDataSource>(screen->dataSource());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->titleForEmpty(), "No Private Messages");
    EXPECT_EQ(source->subtitleForEmpty(), "There are no private messages in this folder.");
}

TEST_F(PMListTest, NoFoldersSelectNoTab)
{
    hub().setForumPlatform("xen10");
    answer("get_pm_folders", R"({"success":true,"data":{"folders":{}}})");
    auto screen = openList();
    ASSERT_TRUE(screen);
    // With no folders there are no tabs and none is selected, while the folder id stays 0.
    EXPECT_TRUE(screen->folders().empty());
    ASSERT_TRUE(screen->folderBar());
    EXPECT_FALSE(screen->folderBar()->selectedTabItem());
    EXPECT_EQ(screen->folderID(), 0);
}

TEST_F(PMListTest, SignedOutAndRefusedMessagingShowANoticeUntilTheNextSignIn)
{
    hub().setLoggedIn(false);
    auto screen = openList();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->noticeLabel());
    EXPECT_EQ(screen->noticeLabel()->text(), "You must be logged in to use private messages.");
    // The notice is found in the view by its tag. With it shown, the table is hidden, the menu
    // button is absent and no request goes out.
    EXPECT_EQ(screen->view()->viewWithTag(PMTableViewController::kNoticeLabelTag), screen->noticeLabel());
    EXPECT_TRUE(visibleTable()->isHidden());
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());
    EXPECT_TRUE(transport().requests().empty());

    // Signed in: the forum says no (code 55).
    hub().setLoggedIn(true);
    answer("get_pm_folders", R"({"success":false,"code":55,"message":"No access."})");
    // `refreshPMs` followed by the screen appearing makes it ask for the folders again.
    kit::NotificationCenter::defaultCenter().post("refreshPMs");
    screen->viewWillAppear(false);
    runUntilIdle();
    // Code 55 turns messaging off and changes the notice text without showing an alert.
    EXPECT_FALSE(screen->PMEnabled());
    EXPECT_FALSE(screen->noticeLabel()->isHidden());
    EXPECT_EQ(screen->noticeLabel()->text(), "You do not have access to private messaging.");
    EXPECT_FALSE(window().topAlert());
    transport().clearRequests();
    // While messaging is off, a reload sends nothing.
    screen->reloadPressed();
    EXPECT_TRUE(transport().requests().empty());

    // Another sign-in asks again.
    answer("get_pm_folders", kFolders);
    kit::NotificationCenter::defaultCenter().post("refreshPMs");
    screen->viewWillAppear(false);
    runUntilIdle();
    EXPECT_TRUE(screen->PMEnabled());
    EXPECT_TRUE(screen->noticeLabel()->isHidden());
    EXPECT_FALSE(visibleTable()->isHidden());
    // Three messages plus the paging row.
    EXPECT_EQ(rowTexts(0).size(), 4u);
}

TEST_F(PMListTest, AListReplyThatOutlivesARefusalOfMessagingShowsNothingUnderTheNotice)
{
    auto screen = openList();
    ASSERT_TRUE(screen);
    auto composer = std::make_shared<kit::MessageController>();
    composer->setFields({ kit::MessageField::recipients("To", true), kit::MessageField::subject("Subject", true) });
    // The composer is presented through the list's hand-over, so the send below goes through this
    // screen.
    screen->composerHandOver().present(*screen, composer);
    runUntilIdle();
    answer("send_pm", R"({"success":false,"code":55,"message":"No access."})");
    answer("get_pms", listReply(15, 40));
    transport().setHolding(true);
    composer->showActivityView(true);
    // The send is requested before the reload, and both are held.
    screen->composeController(*composer, composer->fields());
    screen->reloadPressed();
    // Only the first held request is answered here, so the list reply is still pending when the
    // send's code 55 refusal turns messaging off.
    transport().releaseHeld(1);
    runUntilIdle();
    ASSERT_TRUE(pressAlertButton("OK"));
    // The refusal also stops the composer's activity indicator and shows the notice.
    EXPECT_FALSE(composer->isShowingActivity());
    EXPECT_FALSE(screen->noticeLabel()->isHidden());

    // A sign-in lets messaging be asked for again; the page asked for before
    // the refusal must not land under the notice.
    kit::NotificationCenter::defaultCenter().post("refreshPMs");
    transport().releaseAllHeld();
    transport().setHolding(false);
    runUntilIdle();
    EXPECT_FALSE(screen->noticeLabel()->isHidden());
    // The late list reply arrives after `refreshPMs` but before any new folder check, and it must
    // leave the table hidden under the notice.
    EXPECT_TRUE(screen->tableView()->isHidden());

    composer->dismiss(false);
    screen->viewWillAppear(false);
    runUntilIdle();
    EXPECT_FALSE(visibleTable()->isHidden());
    // Appearing again re-enables messaging and shows the list, and with 40 messages the page strip
    // is back in the header.
    EXPECT_EQ(screen->pageTabStrip()->superview(), visibleTable()->tableHeaderView());
}

TEST_F(PMListTest, SwipingAMessageDeletesItAndOnlyItsOwnListActs)
{
    answer("get_pms", listReply(3, 3));
    answer("delete_pm", R"({"success":true})");
    auto screen = openList();
    ASSERT_TRUE(screen);
    auto table = visibleTable();
    // The paging row refuses the swipe and sends nothing.
    EXPECT_FALSE(table->userDeletesRow({ 0, 3 })) << "the paging row cannot be swiped";
    EXPECT_TRUE(transport().requestsFor("delete_pm").empty());

    // A second list (another tab's) hears the notification too.
    auto other = PMTableViewController::initWithNavigatorURL("lk://PMs", {});
    transport().clearRequests();
    answer("get_pms", listReply(2, 2, 2));
    ASSERT_TRUE(table->userDeletesRow({ 0, 0 }));
    runUntilIdle();
    ASSERT_EQ(transport().requestsFor("delete_pm").size(), 1u);
    // Row 0 is message 1. Exactly one `delete_pm` goes out, carrying the id as `pm`.
    EXPECT_EQ(sent("delete_pm"), (Fields { { "cmd", "delete_pm" }, { "pm", "1" } }));
    // The list comes back without it, and the status line says so.
    EXPECT_EQ(sent("get_pms").size(), 4u);
    EXPECT_EQ(rowTexts(0).front(), "Message 2");
    EXPECT_EQ(kit::Application::shared().announcements(), std::vector<std::string> { "Message deleted." });

    // A notification from no list of this screen is ignored.
    transport().clearRequests();
    kit::Value object = kit::Value::object();
    object.set("pmid", "5");
    object.set("indexPath", kit::Value::object());
    // This `indexPath` comes from no table of either list, so no request follows.
    kit::NotificationCenter::defaultCenter().post("deletePM", object);
    runUntilIdle();
    EXPECT_TRUE(transport().requests().empty());
}

TEST_F(PMListTest, ASwipeRepeatedWhileTheDeletionIsOnItsWaySendsItOnce)
{
    answer("get_pms", listReply(3, 3));
    auto screen = openList();
    ASSERT_TRUE(screen);
    auto table = visibleTable();
    answer("delete_pm", R"({"success":true})");
    transport().clearRequests();
    // Requests are held, so the deletion stays pending and the list keeps its rows.
    transport().setHolding(true);
    // The row stays until the list comes back: a second swipe of it, and
    // one of another message.
    ASSERT_TRUE(table->userDeletesRow({ 0, 0 }));
    ASSERT_TRUE(table->userDeletesRow({ 0, 0 }));
    ASSERT_TRUE(table->userDeletesRow({ 0, 1 }));
    runUntilIdle();
    std::vector<std::string> deleted;
    for (const auto& request : transport().requestsFor("delete_pm"))
        deleted.push_back(request.field("pm").value_or(""));
    // The repeated swipe of message 1 sends nothing more, while message 2 still gets its own
    // request.
    EXPECT_EQ(deleted, (std::vector<std::string> { "1", "2" }));

    // Once it has gone, the same message may be asked for again (a refusal).
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    transport().clearRequests();
    // After the release, the canned list still holds message 1, so row 0 is message 1 again and
    // may be deleted anew.
    kit::NotificationCenter::defaultCenter().post("refreshPMs");
    runUntilIdle();
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 0 }));
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("delete_pm").size(), 1u);
}

TEST_F(PMListTest, ADeletedRowStaysGoingUntilTheListWithoutItArrives)
{
    answer("get_pms", listReply(3, 3));
    auto screen = openList();
    ASSERT_TRUE(screen);
    answer("delete_pm", R"({"success":true})");
    transport().clearRequests();
    transport().setHolding(true);
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 0 }));
    runUntilIdle();
    // The delete is answered at once; the list that drops the row is slow.
    transport().clearRepliesToCommand("get_pms");
    answer("get_pms", listReply(2, 2, 2));
    // The delete is answered, but the reload it starts stays held, so the deleted row is still
    // shown.
    transport().releaseHeld(1);
    runUntilIdle();
    ASSERT_EQ(transport().requestsFor("get_pms").size(), 1u);
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 0 }));
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("delete_pm").size(), 1u);
    // A second swipe of the pending row is refused with "already sending..." instead of a second
    // request.
    EXPECT_EQ(kit::Application::shared().announcements().back(), "already sending...");

    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    ASSERT_TRUE(visibleTable()->userDeletesRow({ 0, 0 }));
    runUntilIdle();
    ASSERT_EQ(transport().requestsFor("delete_pm").size(), 2u);
    // Once the shorter list arrives, row 0 is message 2, and a swipe deletes it.
    EXPECT_EQ(transport().requestsFor("delete_pm")[1].field("pm"), "2");
}

TEST_F(PMListTest, ANewMessageGoesOutAndARefusalGivesSendBackOnlyForTheSend)
{
    auto screen = openList();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
    ASSERT_TRUE(pressSheetButton("New Private Message"));
    runUntilIdle();
    auto composer = topScreen<kit::MessageController>();
    ASSERT_TRUE(composer);
    ASSERT_EQ(composer->fields().size(), 2u);
    EXPECT_EQ(composer->fields()[0]->title(), "To");
    EXPECT_EQ(composer->fields()[0]->placeholder(), "Separate recipients with ;");
    EXPECT_TRUE(composer->fields()[0]->isRequired());
    EXPECT_EQ(composer->fields()[1]->title(), "Subject");
    // Closing the menu sheet enables the right bar button again.
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItem()->isEnabled()) << "the menu gave the buttons back";

    // Recipients go out exactly as typed, still separated by `;`.
    ASSERT_TRUE(typeInto(composer->fieldView(0), "Olaf;Marta"));
    ASSERT_TRUE(typeInto(composer->fieldView(1), "Lenses"));
    composer->setBody("Which one?");
    composer->updateSendCommand();
    // A list reload refused while the send runs leaves Send as it is.
    answer("get_pms", R"({"success":false,"message":"Busy."})");
    answer("send_pm", R"({"success":false,"message":"Olaf does not take messages."})");
    transport().setHolding(true);
    // The reload is held first and the send second.
    screen->reloadPressed();
    ASSERT_TRUE(composer->send());
    runUntilIdle();
    EXPECT_EQ(sent("send_pm"),
        (Fields { { "cmd", "send_pm" }, { "recipients", "Olaf;Marta" }, { "title", "Lenses" }, { "message", "Which one?" } }));
    // Releasing one request answers the reload. Its refusal alert must leave Send disabled,
    // because the send is still running.
    transport().releaseHeld(1);
    runUntilIdle();
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_FALSE(composer->navigationItem().rightBarButtonItem()->isEnabled()) << "Send is the send's own";
    transport().setHolding(false);
    transport().releaseAllHeld();
    // Now the send's refusal arrives. Only this alert gives Send back, and the composer stays
    // open.
    runUntilIdle();
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_TRUE(composer->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_TRUE(topScreen<kit::MessageController>());
    EXPECT_TRUE(kit::Application::shared().announcements().empty());

    // Sent: the composer closes and the folder shown is loaded again, for
    // the message is in Sent Items now.
    answer("send_pm", R"({"success":true,"pm_notices":0})");
    answer("get_pms", listReply(3, 3));
    transport().clearRequests();
    watch({ "setCounts", "reloadPMs" });
    ASSERT_TRUE(composer->send());
    runUntilIdle();
    EXPECT_TRUE(window().modalViewControllers().empty());
    EXPECT_EQ(transport().requestsFor("get_pms").size(), 1u);
    // The send reply posts counts, the list is reloaded once because Sent Items changed, and the
    // list reply posts counts again.
    EXPECT_EQ(posted, (std::vector<std::string> { "setCounts", "reloadPMs", "setCounts" }));
    EXPECT_EQ(kit::Application::shared().announcements(), std::vector<std::string> { "Message sent." });
}

TEST_F(PMListTest, ASendsConnectionFailureIsRepeatedOnceThenGivesSendBack)
{
    auto screen = openList();
    ASSERT_TRUE(screen);
    auto composer = std::make_shared<kit::MessageController>();
    composer->setFields({ kit::MessageField::recipients("To", true), kit::MessageField::subject("Subject", true) });
    screen->composerHandOver().present(*screen, composer);
    runUntilIdle();
    transport().clearRepliesToCommand("send_pm");
    // Every `send_pm` request now fails to connect.
    transport().replyToCommand("send_pm", FakeReply::connectionFailure("Could not connect to the server."));
    composer->showActivityView(true);
    screen->composeController(*composer, composer->fields());
    runUntilIdle();
    // The send is tried twice in all before the alert, which prefixes the failure with "Connection
    // error: ".
    EXPECT_EQ(transport().requestsFor("send_pm").size(), 2u);
    auto alert = window().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Connection error: Could not connect to the server.");
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_FALSE(composer->isShowingActivity());
}

TEST_F(PMListTest, RepliesPostTheirCountsAndAPullWaitsForTheRunningLoad)
{
    watch({ "setCounts" });
    std::vector<kit::Value> counts;
    auto token = kit::NotificationCenter::defaultCenter().addObserver("setCounts",
        [&counts](const kit::Notification& n) { counts.push_back(n.object); });
    auto screen = openList();
    ASSERT_TRUE(screen);
    ASSERT_EQ(counts.size(), 2u);
    // Both replies post `setCounts`. The folders reply posts an empty object, and the list reply
    // posts its `pm_notices`.
    EXPECT_EQ(counts[0].toJson(), "{}") << "the folders reply carries no counts";
    EXPECT_EQ(counts[1]["pm_notices"].intValue(), 3);

    transport().setHolding(true);
    transport().clearRequests();
    ASSERT_TRUE(pullToRefresh(70));
    ASSERT_TRUE(pullToRefresh(70));
    // With the first load still held, the second pull starts no new load.
    EXPECT_EQ(transport().requestsFor("get_pms").size(), 1u) << "no second load while one runs";
    transport().setHolding(false);
    transport().releaseAllHeld();
    runUntilIdle();
    ASSERT_TRUE(pullToRefresh(70));
    // Once the load has finished, a pull loads again.
    EXPECT_EQ(transport().requestsFor("get_pms").size(), 2u);
}

TEST_F(PMListTest, TheMenuRefreshesAndLeavesTheForumInTheMultiForumEdition)
{
    // Stands in for the home screen. It counts each `backPressed`, which both Home and Exit must
    // call.
    struct Home : kit::ViewController, cq::ForumOpener {
        int exits = 0;
        void backPressed() override { ++exits; }
    };
    // Branding set to 0 gives the menu its Home item and the bar its Exit button.
    cq::cqIsBranded = 0;
    auto home = std::make_shared<Home>();
    navigator().map("lk://home", [home](const std::string&, const kit::Value&) { return home; }, kit::RouteKind::Shared);
    // The shared home route is built here, so the list can reach that one instance.
    navigator().viewControllerForURL("lk://home");
    auto screen = openList();
    ASSERT_TRUE(screen);
    transport().clearRequests();
    ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
    // While the menu sheet is open, the menu button is disabled.
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem()->isEnabled());
    ASSERT_TRUE(pressSheetButton("Refresh Page"));
    runUntilIdle();
    EXPECT_EQ(transport().requestsFor("get_pms").size(), 1u);
    ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
    ASSERT_TRUE(pressSheetButton("Home"));
    EXPECT_EQ(home->exits, 1);
    ASSERT_TRUE(pressBarButton("Exit"));
    EXPECT_EQ(home->exits, 2);
}

TEST_F(PMListTest, AChangedBadgeReloadsTheFolderShownWhenNextShown)
{
    answer("get_pms", listReply(3, 40));
    auto screen = openList();
    ASSERT_TRUE(screen);
    // Tab 2 is Club, folder 4, after Inbox and Sent Items on vb40.
    ASSERT_TRUE(screen->folderBar()->tapTab(2));
    runUntilIdle();
    transport().clearRequests();
    screen->setReloadOnAppear(true);
    screen->viewWillAppear(false);
    runUntilIdle();
    EXPECT_TRUE(transport().requestsFor("get_pm_folders").empty());
    EXPECT_EQ(sent("get_pms").at(2), (std::pair<std::string, std::string> { "folderid", "4" }));
    // A flagged appearance reloads only the folder shown, at `folderid` 4, without asking for
    // folders, and it clears the flag.
    EXPECT_FALSE(screen->reloadOnAppear());
}

}
