/*
 * Drives ModerationViewController through its four modes against a fake transport that either
 * answers commands from canned replies or holds them for inspection: 0 deletes a thread, 1 deletes
 * posts, 2 moves a thread and 3 bans a user, as the expected titles show. Each test opens a form
 * with openForm, which resets the navigation stack and pushes an OpenerScreen under the form, so a
 * pop after success can be observed. Tests then toggle switches, pick options in the picker screen
 * through choose, press Done and answer alerts. They compare the fields of the sent command, or
 * the section titles the table shows. Holding is usually switched on only after the opening
 * replies have arrived, so that the final command stays captured.
 */
#include "core/ForumScreenFixture.h"

#include "core/SearchDetailViewController.h"
#include "reading/ModerationViewController.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using cq::ModerationViewController;
using cqtest::FakeReply;

// Plain screen pushed beneath the form; tests check whether a success pops back to it or past it.
class OpenerScreen : public kit::ViewController {
public:
    std::string typeName() const override { return "OpenerScreen"; }
};

// Spam reply naming users 3 and 4, marked punitive, listing ban group 8 before group 5; tests rely
// on that order, so choice 1 of the group picker means id 5 and the joined user ids are "3,4".
const char* const kSpamReply = R"({"success":true,"data":{"users":["Olaf","Priya"],"userids":["3","4"],"punitive":true,
    "ban_usergroups":{"8":"Banned Users","5":"Spammers"}}})";

// Target of modes 0 and 2, sent as threadid "12".
kit::Value threadData()
{
    return kit::Value::object().set("threadid", "12");
}

// Target of mode 1; the two ids go out joined as "5,6" and the prompt counts them as 2 post(s).
kit::Value postsData()
{
    return kit::Value::object().set("postids", kit::Array { "5", "6" });
}

// Target of mode 3; userid 3 goes out with ban_user and the name appears in the first section
// title "Ban User: Olaf".
kit::Value userData()
{
    return kit::Value::object().set("userid", "3").set("username", "Olaf");
}

// The moderation screen pushed by a thread screen (or a profile) that sits
// above the forum's first screen, as the openers do.
class ModerationTest : public cqtest::ForumScreenFixture {
protected:
    // Builds the stack root, OpenerScreen, form, and returns the form once the run loop idles, so
    // any opening request has been sent or, when the transport is not holding, answered. Platform
    // and version go to the hub before the push because the form reads them on load to choose its
    // request and sections. Permissions default to 0, which asks for no spam data.
    std::shared_ptr<ModerationViewController> openForm(int mode, kit::Value data, int permissions = 0, const char* platform = "vb40")
    {
        hub().setForumPlatform(platform);
        hub().setForumVersion("1.8.0");
        auto nav = window().visibleNavigationController();
        nav->popToRootViewController(false);
        // The last form's command runs on without it: its answer comes
        // before a form for the same target sends one.
        transport().releaseAllHeld();
        runUntilIdle();
        nav->pushViewController(std::make_shared<OpenerScreen>(), false);
        // Mode, data and permissions are all set before the push so that loading sees them.
        auto screen = ModerationViewController::init();
        screen->setModerationMode(mode);
        screen->setData(std::move(data));
        screen->setPermissions(permissions);
        nav->pushViewController(screen, true);
        runUntilIdle();
        return screen;
    }

    // Taps an option row, picks the choice and goes back to the form.
    void choose(const std::shared_ptr<cq::SearchDetailTableTextItem>& row, int choice)
    {
        ASSERT_TRUE(row);
        auto path = visibleTable()->dataSource()->indexPathForObject(*visibleTable(), *row);
        ASSERT_TRUE(path);
        ASSERT_TRUE(tapRow(path->section, path->row));
        ASSERT_TRUE(topScreen<cq::SearchDetailViewController>());
        ASSERT_TRUE(tapRow(0, choice));
        ASSERT_TRUE(pressBack());
    }
};

TEST_F(ModerationTest, EachModeStartsWithItsRequestOrItsForm)
{
    // Empty sections mean the form waits on its request, showing no rows and no Done button.
    struct Case {
        int mode;
        const char* platform;
        int permissions;
        Fields request;
        std::string command;
        std::vector<std::string> sections;
        std::string title;
    };
    // Permissions 0x7F ask for no spam data while 0x80 and 0x81 both do, so bit 0x80 alone decides
    // it. Ban forms fetch group data on vb40 and mybb16, show their rows at once on phpbb30, xen10
    // and ipb3, and with no platform neither ask nor show.
    const std::vector<Case> cases {
        { 0, "vb40", 0, {}, "", { "Delete Thread", "" }, "Delete Thread" },
        { 1, "xen10", 0x7F, {}, "", { "Delete Posts", "" }, "Delete Posts" },
        { 0, "vb40", 0x80, { { "cmd", "get_spam_data" }, { "threadid", "12" } }, "get_spam_data", {}, "Delete Thread" },
        { 1, "ipb3", 0x81, { { "cmd", "get_spam_data" }, { "postids", "5,6" } }, "get_spam_data", {}, "Delete Posts" },
        { 2, "phpbb30", 0, { { "cmd", "moderation" }, { "do", "getforums" }, { "threadid", "12" } }, "moderation", {}, "Move Thread" },
        { 3, "vb40", 0, { { "cmd", "get_ban_data" } }, "get_ban_data", {}, "Ban User" },
        { 3, "mybb16", 0, { { "cmd", "get_ban_data" } }, "get_ban_data", {}, "Ban User" },
        { 3, "phpbb30", 0, {}, "", { "Ban User: Olaf", "Lift Ban When?", "" }, "Ban User" },
        { 3, "xen10", 0, {}, "", { "Ban User: Olaf", "Lift Ban When?", "" }, "Ban User" },
        { 3, "ipb3", 0, {}, "", { "Ban User: Olaf", "Lift Ban When?", "" }, "Ban User" },
        { 3, "", 0, {}, "", {}, "Ban User" },
    };
    // Holding leaves each opening request unanswered, so the form stays as it was before any reply
    // and the request can be read; the next openForm releases it.
    transport().setHolding(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " on " + c.platform + " with bits " + std::to_string(c.permissions));
        transport().clearRequests();
        // Mode 1 takes the post ids, mode 3 the user, the rest the thread.
        kit::Value data = c.mode == 1 ? postsData() : c.mode == 3 ? userData() : threadData();
        // The move form also receives the thread's current title.
        if (c.mode == 2)
            data.set("thread_title", "Old");
        auto screen = openForm(c.mode, data, c.permissions, c.platform);
        EXPECT_EQ(screen->title(), c.title);
        // One request for forms that fetch first, none for the others.
        ASSERT_EQ(transport().requests().size(), c.command.empty() ? 0u : 1u);
        if (!c.command.empty()) {
            EXPECT_EQ(sent(c.command), c.request);
        }
        EXPECT_EQ(sectionTitles(), c.sections);
        // Done exists exactly when the form has sections to submit.
        EXPECT_EQ(screen->navigationItem().rightBarButtonItem() != nullptr, !c.sections.empty());
    }
}

TEST_F(ModerationTest, TheSpamReplyDecidesTheSpamSectionAndTheBanChoicePerPlatform)
{
    struct Case {
        const char* platform;
        const char* reply;
        bool spamSection;
        bool punitive;
        std::vector<std::string> groups;
    };
    // The second vb40 reply says punitive false and lists a group, yet no group is expected; the
    // first xen10 reply has no punitive key and still counts as punitive; no_spam hides the spam
    // section and leaves punitive false.
    const std::vector<Case> cases {
        { "vb40", kSpamReply, true, true, { "Banned Users", "Spammers" } },
        { "vb40", R"({"success":true,"data":{"users":["Olaf"],"userids":["3"],"punitive":false,"ban_usergroups":{"8":"B"}}})", true, false, {} },
        { "xen10", R"({"success":true,"data":{"users":["Olaf"],"userids":["3"]}})", true, true, {} },
        { "xen10", R"({"success":true,"data":{"no_spam":true,"users":["Olaf"]}})", false, false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.reply);
        answer("get_spam_data", c.reply);
        auto screen = openForm(0, threadData(), 0x80, c.platform);
        EXPECT_EQ(screen->allowSpamControls(), c.spamSection);
        EXPECT_EQ(screen->punitive(), c.punitive);
        std::vector<std::string> groups;
        // Names are collected in the order banGroups yields them, which must keep the reply's
        // order, id 8 before id 5.
        for (const auto& [id, name] : screen->banGroups())
            groups.push_back(name);
        EXPECT_EQ(groups, c.groups);
        // The spam section, when present, follows the delete section and an untitled one.
        std::vector<std::string> titles { "Delete Thread", "" };
        if (c.spamSection)
            titles.push_back("Delete Thread As Spam");
        EXPECT_EQ(sectionTitles(), titles);
    }
}

TEST_F(ModerationTest, TheSwitchesGrowAndShrinkTheFormAndTakeTheirRowsWithThem)
{
    answer("get_spam_data", kSpamReply);
    auto screen = openForm(1, postsData(), 0x80);
    ASSERT_TRUE(screen->deleteAsSpam());
    // Row text counts the two post ids: "2 post(s)".
    EXPECT_EQ(rowTexts(0), (std::vector<std::string> { "How would you like to delete 2 post(s) from this thread?", "Soft Delete" }));

    // Turning spam on appends three sections, the last listing the affected names joined by
    // commas; the table's last recorded update must fade.
    ASSERT_TRUE(screen->deleteAsSpam()->toggle());
    EXPECT_EQ(sectionTitles(), (std::vector<std::string> { "Delete Posts", "", "Delete Posts As Spam", "Delete All Affected", "Ban Users" }));
    EXPECT_EQ(rowTexts(4), (std::vector<std::string> { "Ban Affected Users", "Affected Users: Olaf, Priya" }));
    const auto inserted = visibleTable()->updates();
    ASSERT_FALSE(inserted.empty());
    EXPECT_EQ(inserted.back().animation, kit::TableViewRowAnimation::Fade);

    // On vb40 with punitive data, banning appends group, period and an untitled reason section;
    // the group row starts at the first group in reply order and the period at Never.
    ASSERT_TRUE(screen->banUsers()->toggle());
    EXPECT_EQ(sectionTitles(), (std::vector<std::string> { "Delete Posts", "", "Delete Posts As Spam", "Delete All Affected",
                                   "Ban Users", "Move Banned Users To Usergroup", "Lift Ban When?", "" }));
    EXPECT_EQ(rowTexts(5), (std::vector<std::string> { "Banned Users" }));
    EXPECT_EQ(rowTexts(6), (std::vector<std::string> { "Never" }));

    // Turning ban off drops those three sections and clears the period item with them.
    ASSERT_TRUE(screen->banUsers()->toggle());
    EXPECT_EQ(sectionTitles().size(), 5u);
    EXPECT_FALSE(screen->banTime());

    // Switching spam off while ban is on removes every spam section in one step, and the switches
    // inside them are cleared too.
    ASSERT_TRUE(screen->banUsers()->toggle());
    ASSERT_TRUE(screen->deleteAsSpam()->toggle());
    EXPECT_EQ(sectionTitles(), (std::vector<std::string> { "Delete Posts", "", "Delete Posts As Spam" }));
    EXPECT_FALSE(screen->banUsers()) << "a switch must not outlive its section";
    EXPECT_FALSE(screen->deleteAll());

    // On XenForo banning adds no rows: the plug-in bans permanently.
    answer("get_spam_data", R"({"success":true,"data":{"users":["Olaf"],"userids":["3"]}})");
    // Thread mode's spam note speaks of threads and posts; banning still leaves five sections.
    screen = openForm(0, threadData(), 0x80, "xen10");
    ASSERT_TRUE(screen->deleteAsSpam()->toggle());
    EXPECT_EQ(rowTexts(3), (std::vector<std::string> { "If you delete as spam, all threads and posts by the affected users will be soft deleted." }));
    ASSERT_TRUE(screen->banUsers()->toggle());
    EXPECT_EQ(sectionTitles().size(), 5u);
}

TEST_F(ModerationTest, DeleteSendsTheFieldsOfItsModeSpamSwitchesAndPlatform)
{
    struct Case {
        const char* name;
        int mode;
        const char* platform;
        bool spam;
        bool deleteAll;
        bool ban;
        bool physically;
        Fields expected;
    };
    // physically picks row 1 of the delete-mode picker, sending deletetype 2 instead of 1. Spam
    // deletes add type and the reply's user ids; deleteother appears only with Delete All on. The
    // vb40 ban picks group choice 1, id 5, and period choice 9, "2 Weeks", sent as D_14; XenForo
    // sends no usergroupid, a permanent period and an empty reason.
    const std::vector<Case> cases {
        { "plain thread", 0, "vb40", false, false, false, false,
            { { "cmd", "moderation" }, { "do", "dodeletethread" }, { "threadid", "12" }, { "deletetype", "1" },
                { "deletereason", "" }, { "keepattachments", "1" } } },
        { "posts removed for good", 1, "ipb3", false, false, false, true,
            { { "cmd", "moderation" }, { "do", "dodeleteposts" }, { "postids", "5,6" }, { "deletetype", "2" },
                { "deletereason", "" }, { "keepattachments", "1" } } },
        { "spam posts", 1, "vb40", true, false, false, false,
            { { "cmd", "moderation" }, { "do", "dodeletespam" }, { "postids", "5,6" }, { "deletetype", "1" },
                { "deletereason", "" }, { "keepattachments", "1" }, { "type", "post" }, { "userids", "3,4" } } },
        { "spam thread, all and ban", 0, "vb40", true, true, true, false,
            { { "cmd", "moderation" }, { "do", "dodeletespam" }, { "threadid", "12" }, { "deletetype", "1" },
                { "deletereason", "" }, { "keepattachments", "1" }, { "type", "thread" }, { "deleteother", "1" },
                { "userids", "3,4" }, { "banusers", "1" }, { "usergroupid", "5" }, { "period", "D_14" }, { "reason", "bot" } } },
        { "spam thread banned on XenForo", 0, "xen10", true, false, true, false,
            { { "cmd", "moderation" }, { "do", "dodeletespam" }, { "threadid", "12" }, { "deletetype", "1" },
                { "deletereason", "" }, { "keepattachments", "1" }, { "type", "thread" }, { "userids", "3,4" },
                { "banusers", "1" }, { "period", "PERMANENT" }, { "reason", "" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening runs unheld so the spam reply arrives and the spam switch exists; holding then
        // keeps the Done command for inspection.
        transport().setHolding(false);
        transport().clearRequests();
        answer("get_spam_data", kSpamReply);
        auto screen = openForm(c.mode, c.mode == 0 ? threadData() : postsData(), 0x80, c.platform);
        transport().setHolding(true);
        if (c.physically)
            choose(screen->deleteMode(), 1);
        if (c.spam) {
            ASSERT_TRUE(screen->deleteAsSpam()->toggle());
        }
        if (c.deleteAll) {
            ASSERT_TRUE(screen->deleteAll()->toggle());
        }
        if (c.ban) {
            ASSERT_TRUE(screen->banUsers()->toggle());
            // Only platforms whose ban adds rows have a group picker; on xen10 it is null and the
            // defaults go out.
            if (screen->moveUserTo()) {
                choose(screen->moveUserTo(), 1);
                choose(screen->banTime(), 9);
                ASSERT_TRUE(typeInto(screen->banReason(), "bot"));
            }
        }
        ASSERT_TRUE(pressBarButton("Done"));
        // A delete that bans asks for confirmation before sending.
        if (c.ban) {
            ASSERT_TRUE(pressAlertButton("Yes"));
        }
        EXPECT_EQ(sent("moderation"), c.expected);
    }
}

TEST_F(ModerationTest, EveryPeriodSendsItsCodeAndAnUnknownOneSendsNothing)
{
    // Picker label and the period code sent for it, in the order the picker must offer them: 19
    // entries.
    const std::vector<std::pair<std::string, std::string>> periods {
        { "Never", "PERMANENT" }, { "1 Day", "D_1" }, { "2 Days", "D_2" }, { "3 Days", "D_3" }, { "4 Days", "D_4" },
        { "5 Days", "D_5" }, { "6 Days", "D_6" }, { "7 Days", "D_7" }, { "10 Days", "D_10" }, { "2 Weeks", "D_14" },
        { "3 Weeks", "D_21" }, { "1 Month", "M_1" }, { "2 Months", "M_2" }, { "3 Months", "M_3" }, { "4 Months", "M_4" },
        { "5 Months", "M_5" }, { "6 Months", "M_6" }, { "1 Year", "Y_1" }, { "2 Years", "Y_2" },
    };
    // Refused, so that the form stays for the next period.
    answer("ban_user", R"({"success":false,"message":"No."})");
    // phpbb30 shows the ban rows at once, with no group data to fetch.
    auto screen = openForm(3, userData(), 0, "phpbb30");
    ASSERT_TRUE(screen->banTime());
    std::vector<std::string> offered;
    for (const auto& choice : screen->banTime()->choices().items())
        offered.push_back(choice.stringValue());
    ASSERT_EQ(offered.size(), periods.size());
    for (std::size_t i = 0; i < periods.size(); ++i) {
        SCOPED_TRACE(periods[i].first);
        EXPECT_EQ(offered[i], periods[i].first);
        // The selection is set directly rather than through the picker.
        screen->banTime()->setDefaultSelection(periods[i].first);
        ASSERT_TRUE(pressBarButton("Done"));
        ASSERT_TRUE(pressAlertButton("Yes"));
        EXPECT_EQ(sent("ban_user"), (Fields { { "cmd", "ban_user" }, { "userid", "3" }, { "period", periods[i].second }, { "reason", "" } }));
        // The refusal arrives and its alert is closed, so the next Done starts from the same form.
        runUntilIdle();
        ASSERT_TRUE(pressAlertButton("OK"));
    }

    transport().clearRequests();
    // Forever is not an offered label; after Yes no ban_user request may go out at all, rather
    // than one with PERMANENT.
    screen->banTime()->setDefaultSelection("Forever");
    ASSERT_TRUE(pressBarButton("Done"));
    ASSERT_TRUE(pressAlertButton("Yes"));
    EXPECT_TRUE(transport().requestsFor("ban_user").empty()) << "an unknown period must not become a permanent ban";
}

TEST_F(ModerationTest, BanKeepsTheGroupsInReplyOrderAndCopesWithNone)
{
    // Three groups in reply order 8, 5, 2, where ids 5 and 2 share the name Spammers.
    transport().replyToCommand("get_ban_data",
        FakeReply::json(R"({"success":true,"data":{"ban_usergroups":{"8":"Banned Users","5":"Spammers","2":"Spammers"}}})"));
    auto screen = openForm(3, userData());
    // Default vb40 fetches ban data; with one user the group title is singular, unlike the spam
    // form's.
    EXPECT_EQ(sectionTitles(), (std::vector<std::string> { "Ban User: Olaf", "Move Banned User To Usergroup", "Lift Ban When?", "" }));
    EXPECT_EQ(rowTexts(1), (std::vector<std::string> { "Banned Users" }));
    transport().setHolding(true);
    // Choice 2 is the third group, id 2, even though its name matches id 5.
    choose(screen->moveUserTo(), 2);
    ASSERT_TRUE(typeInto(screen->banReason(), "rude"));
    ASSERT_TRUE(pressBarButton("Done"));
    ASSERT_TRUE(pressAlertButton("Yes"));
    EXPECT_EQ(sent("ban_user"),
        (Fields { { "cmd", "ban_user" }, { "userid", "3" }, { "usergroupid", "2" }, { "period", "PERMANENT" }, { "reason", "rude" } }))
        << "of two groups with one name the chosen one is sent";

    transport().setHolding(false);
    transport().clearRequests();
    // An empty group object leaves out both the group section and the usergroupid field.
    answer("get_ban_data", R"({"success":true,"data":{"ban_usergroups":{}}})");
    screen = openForm(3, userData(), 0, "mybb16");
    EXPECT_EQ(sectionTitles(), (std::vector<std::string> { "Ban User: Olaf", "Lift Ban When?", "" }));
    transport().setHolding(true);
    ASSERT_TRUE(pressBarButton("Done"));
    ASSERT_TRUE(pressAlertButton("Yes"));
    EXPECT_EQ(sent("ban_user"), (Fields { { "cmd", "ban_user" }, { "userid", "3" }, { "period", "PERMANENT" }, { "reason", "" } }));
}

TEST_F(ModerationTest, MoveSendsTheChosenForumByPositionAndRenamesOnlyOnVBulletin)
{
    // Two forums share the title Gear with ids 21 and 22; choice 1 must send 21, so the id follows
    // the row position, not the title.
    const char* forums = R"({"success":true,"data":{"forums":[{"id":1,"title":"General"},{"id":21,"title":"Gear"},{"id":22,"title":"Gear"}]}})";
    for (const char* platform : { "vb40", "xen10" }) {
        SCOPED_TRACE(platform);
        transport().setHolding(false);
        transport().clearRequests();
        answer("moderation", forums);
        // On vb40 a rename section holding the current title comes first, moving the forum section
        // to index 1.
        auto screen = openForm(2, threadData().set("thread_title", "Old title"), 0, platform);
        const bool vb = std::string(platform) == "vb40";
        EXPECT_EQ(sectionTitles(), vb ? (std::vector<std::string> { "Rename Thread", "Move Thread", "Leave Redirect" })
                                      : (std::vector<std::string> { "Move Thread", "Leave Redirect" }));
        EXPECT_EQ(rowTexts(vb ? 1 : 0), (std::vector<std::string> { "Which forum do you want to move this thread into?", "General" }));
        transport().setHolding(true);
        choose(screen->destinationForum(), 1);
        // Redirect choice 1 goes out as "perm".
        choose(screen->redirectMode(), 1);
        if (vb) {
            EXPECT_EQ(screen->threadTitle()->text(), "Old title");
            screen->threadTitle()->setText("New title");
        }
        ASSERT_TRUE(pressBarButton("Done"));
        // Field order matters: title, when present, sits between destforumid and redirect.
        Fields expected { { "cmd", "moderation" }, { "do", "domovethread" }, { "threadid", "12" }, { "destforumid", "21" } };
        if (vb)
            expected.emplace_back("title", "New title");
        expected.emplace_back("redirect", "perm");
        EXPECT_EQ(sent("moderation"), expected);
        EXPECT_FALSE(window().topAlert()) << "a move asks for no confirmation";
    }

    transport().setHolding(false);
    // An empty forum list gives a form with no sections and no Done button.
    answer("moderation", R"({"success":true,"data":{"forums":[]}})");
    auto empty = openForm(2, threadData());
    EXPECT_TRUE(sectionTitles().empty());
    EXPECT_FALSE(empty->navigationItem().rightBarButtonItem());
}

TEST_F(ModerationTest, OnlyYesRunsTheConfirmedOperation)
{
    transport().setHolding(true);
    // A xen10 ban needs no group data, so Done works at once.
    auto screen = openForm(3, userData(), 0, "xen10");
    ASSERT_TRUE(pressBarButton("Done"));
    auto alert = window().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Are you sure you wish to continue with this operation?");
    // The tag marks the alert as the ban confirmation.
    EXPECT_EQ(alert->tag(), ModerationViewController::kBanConfirmTag);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "No");

    ASSERT_TRUE(pressAlertButton("No"));
    ASSERT_TRUE(pressBarButton("Done"));
    // Dismissing without pressing a button must not count as Yes.
    window().topAlert()->dismiss();
    EXPECT_TRUE(transport().requests().empty()) << "No and a dismissal send nothing";
    EXPECT_TRUE(topScreen<ModerationViewController>());

    ASSERT_TRUE(pressBarButton("Done"));
    ASSERT_TRUE(pressAlertButton("Yes"));
    EXPECT_EQ(transport().requestsFor("ban_user").size(), 1u);

    // A delete that bans nobody goes without asking; one that bans asks.
    // The ban's form goes, and its ban runs on.
    screen.reset();
    transport().clearRequests();
    // A thread delete with no spam permission goes straight to one moderation request.
    openForm(0, threadData());
    ASSERT_TRUE(pressBarButton("Done"));
    EXPECT_FALSE(window().topAlert());
    EXPECT_EQ(transport().requestsFor("moderation").size(), 1u);
}

TEST_F(ModerationTest, SuccessPopsTheScreenAndAfterADeleteItsOpenerToo)
{
    answer("moderation", R"({"success":true,"data":{}})");
    // A successful delete pops both the form and its opener, leaving the fixture's base screen on
    // top.
    openForm(0, threadData());
    ASSERT_TRUE(pressBarButton("Done"));
    runUntilIdle();
    EXPECT_TRUE(topScreen<cqtest::BaseScreen>());

    answer("moderation", R"({"success":true,"data":{"forums":[{"id":1,"title":"General"}]}})");
    // This forums reply serves the move form's load; the next answer replaces it for the Done
    // command.
    openForm(2, threadData());
    answer("moderation", R"({"success":true,"data":{}})");
    ASSERT_TRUE(pressBarButton("Done"));
    runUntilIdle();
    EXPECT_TRUE(topScreen<OpenerScreen>()) << "a moved thread's screen stays";

    // A refusal leaves the form as it was.
    answer("ban_user", R"({"success":false,"message":"Not allowed."})");
    openForm(3, userData(), 0, "phpbb30");
    ASSERT_TRUE(pressBarButton("Done"));
    ASSERT_TRUE(pressAlertButton("Yes"));
    runUntilIdle();
    // The refusal's message becomes the alert text.
    ASSERT_TRUE(window().topAlert());
    EXPECT_EQ(window().topAlert()->message(), "Not allowed.");
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_TRUE(topScreen<ModerationViewController>());

    // A ban shows nothing on the member's profile: the status line says it,
    // and the user is back where the form was opened from.
    answer("ban_user", R"({"success":true,"data":{}})");
    ASSERT_TRUE(pressBarButton("Done"));
    ASSERT_TRUE(pressAlertButton("Yes"));
    runUntilIdle();
    EXPECT_TRUE(topScreen<OpenerScreen>());
    EXPECT_FALSE(window().topAlert());
    // Exactly one announcement is expected.
    EXPECT_EQ(kit::Application::shared().announcements(), std::vector<std::string> { "User banned." });
}

TEST_F(ModerationTest, ACommandGoesOncePerDoneAndGivesDoneBackWhenItEnds)
{
    struct Case {
        const char* name;
        int mode;
        const char* platform;
        const char* command;
        bool confirms;
    };
    // Only the ban asks for confirmation; each command gets refused so that Done should return.
    const std::vector<Case> cases {
        { "delete", 0, "vb40", "moderation", false },
        { "move", 2, "vb40", "moderation", false },
        { "ban", 3, "xen10", "ban_user", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transport().setHolding(false);
        // Forum data lets the move form build; the other modes leave this answer unused.
        answer("moderation", R"({"success":true,"data":{"forums":[{"id":1,"title":"General"}]}})");
        auto screen = openForm(c.mode, c.mode == 3 ? userData() : threadData(), 0, c.platform);
        // The refusal is queued first, then holding captures the Done command so the in-flight
        // state can be checked.
        answer(c.command, R"({"success":false,"message":"Not allowed."})");
        transport().clearRequests();
        transport().setHolding(true);
        ASSERT_TRUE(pressBarButton("Done"));
        if (c.confirms) {
            ASSERT_TRUE(pressAlertButton("Yes"));
        }
        // While the single request is held, Done is off and the loading view shows.
        auto done = screen->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(done);
        EXPECT_FALSE(done->isEnabled());
        EXPECT_TRUE(screen->loadingView());
        // The keyboard's Done key sends nothing more either.
        screen->textFieldShouldReturn(*std::make_shared<kit::TextField>());
        EXPECT_FALSE(window().topAlert());
        EXPECT_EQ(transport().requestsFor(c.command).size(), 1u);

        // Releasing delivers the refusal; once its alert closes, Done must work again and the
        // loading view be gone.
        transport().releaseAllHeld();
        runUntilIdle();
        ASSERT_TRUE(pressAlertButton("OK"));
        EXPECT_TRUE(done->isEnabled()) << "a refused command can be tried again";
        EXPECT_FALSE(screen->loadingView());
    }
}

TEST_F(ModerationTest, DoneStaysOffUntilItsCommandEndsWhateverElseArrives)
{
    answer("get_spam_data", kSpamReply);
    answer("moderation", R"({"success":false,"message":"Not allowed."})");
    transport().setHolding(true);
    // Spam data and command are both held; the spam permission makes the form ask for spam data,
    // which stays pending.
    auto screen = openForm(0, threadData(), ModerationViewController::kSpamPermission);
    // A form up while the spam data is still on its way.
    screen->populateDelete();
    // Done sends a moderation command while the spam request is still held ahead of it.
    ASSERT_TRUE(pressBarButton("Done"));
    auto done = screen->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(done);
    ASSERT_EQ(transport().requestsFor("moderation").size(), 1u);

    transport().releaseHeld(1); // the spam data
    runUntilIdle();
    // Arriving spam data may rebuild the bar button, so it is read again; the new one must still
    // be off while the command runs.
    done = screen->navigationItem().rightBarButtonItem();
    EXPECT_FALSE(done->isEnabled());
    EXPECT_TRUE(screen->loadingView());
    // The keyboard's Done key sends nothing more either.
    screen->textFieldShouldReturn(*std::make_shared<kit::TextField>());
    EXPECT_EQ(transport().requestsFor("moderation").size(), 1u);

    transport().releaseAllHeld(); // the command
    runUntilIdle();
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItem()->isEnabled());
}

TEST_F(ModerationTest, ThePickerRouteLivesWithTheScreen)
{
    transport().setHolding(true);
    openForm(3, userData(), 0, "phpbb30");
    // While the form is on the stack the navigator knows the picker's URL; popping the form must
    // remove that pattern.
    EXPECT_TRUE(navigator().patternForURL(cq::SearchDetailViewController::kURL));
    window().visibleNavigationController()->popToRootViewController(false);
    runUntilIdle();
    EXPECT_FALSE(navigator().patternForURL(cq::SearchDetailViewController::kURL));
}

}
