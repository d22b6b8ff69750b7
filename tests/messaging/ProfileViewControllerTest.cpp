#include "ProfileFixture.h"

#include "core/ForumOpener.h"
#include "messaging/ProfilePhotosAlbumsViewController.h"
#include "messaging/ProfileProfileViewController.h"
#include "messaging/UISegmentsController.h"
#include "reading/ModerationViewController.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/MessageController.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TextField.h"
#include "kit/base/Bundle.h"
#include "kit/base/Json.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using cq::ProfileProfileViewController;
using cq::ProfileViewController;
using cqtest::FakeReply;

// online 1 gives the Online state and ban true turns on the ban right. The two groups become the
// about and contact sections. In the field-group test, the empty Location value is dropped and the
// numeric Age 41 is shown as "Age: 41".
const char* const kProfileReply = R"({"success":true,"data":{"username":"Olaf","online":1,"avatarurl":"http://forum.example.com/a.png",
    "ban":true,"groups":[{"name":"about","values":[{"name":"Posts","value":"12"},{"name":"Location","value":""},{"name":"Age","value":41}]},
    {"name":"contact","values":[{"name":"Web","value":"olaf.example"}]}]}})";

class ProfileTest : public cqtest::ProfileFixture {
protected:
    // Returns the row texts of the visible table's last section, which the action-row cases treat
    // as the Actions section. With no visible table it returns an empty list, so the comparison
    // fails rather than dereferencing a null table.
    std::vector<std::string> actionRows()
    {
        auto table = visibleTable();
        return table ? rowTexts(table->numberOfSections() - 1) : std::vector<std::string> {};
    }
};

// Signed out, the own profile shows only the error label and sends no request at all. After
// signing in, the refreshProfile notification triggers the first get_profile and takes the label
// away.
TEST_F(ProfileTest, TheOwnProfileSignedOutShowsOnlyItsMessageUntilASignIn)
{
    hub().setLoggedIn(false);
    answer("get_profile", kProfileReply);
    auto screen = openProfile("lk://profile");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "Profile");
    ASSERT_TRUE(screen->errorLabel());
    EXPECT_EQ(screen->errorLabel()->text(), "You must be logged in to view your profile.");
    EXPECT_FALSE(screen->avatarView());
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());
    EXPECT_TRUE(transport().requests().empty());

    hub().setLoggedIn(true);
    // The screen reacts to refreshProfile. runUntilIdle lets the request and its reply complete
    // before the checks.
    kit::NotificationCenter::defaultCenter().post("refreshProfile");
    runUntilIdle();
    EXPECT_FALSE(screen->errorLabel());
    EXPECT_EQ(sent("get_profile"), (Fields { { "cmd", "get_profile" } })) << "the own profile sends no user id";
    EXPECT_EQ(screen->nameLabel()->text(), "Olaf");
}

// For another user, the id in the URL path goes out as the userid field. The reply fills the
// avatar, name and online state, and ban true makes canBan true.
TEST_F(ProfileTest, AnotherUsersProfileAsksByIdAndFillsTheHeader)
{
    answer("get_profile", kProfileReply);
    auto screen = openProfile("lk://profile/3");
    ASSERT_TRUE(screen);
    EXPECT_EQ(navigator().lastOpen()->transition, 1);
    EXPECT_EQ(sent("get_profile"), (Fields { { "cmd", "get_profile" }, { "userid", "3" } }));
    EXPECT_EQ(screen->avatarView()->thumbURL(), "http://forum.example.com/a.png");
    EXPECT_EQ(screen->nameLabel()->text(), "Olaf");
    EXPECT_EQ(screen->stateLabel()->text(), "Online");
    EXPECT_TRUE(screen->canBan());

    EXPECT_FALSE(navigator().open("lk://profileNormal/3%20OR%201")) << "only a numeric id opens a profile";
}

TEST_F(ProfileTest, TheStateLabelFollowsTheOnlineValue)
{
    struct Case {
        std::vector<const char*> replies;
        const char* text;
        kit::Color colour;
    };
    const std::vector<Case> cases {
        { { "0" }, "Offline", kit::Color::red() },
        { { "1" }, "Online", kit::Color::green() },
        { { "2" }, "Online - Hidden", kit::Color::yellow() },
        // An unknown state leaves the label as it was.
        { { "2", "7" }, "Online - Hidden", kit::Color::yellow() },
    };
    for (const auto& c : cases) {
        // The last reply decides the outcome, so it labels the case.
        SCOPED_TRACE(c.replies.back());
        std::shared_ptr<ProfileViewController> screen;
        for (const char* online : c.replies) {
            // For online "2" this builds {"success":true,"data":{"username":"Olaf","online":2}}.
            answer("get_profile", std::string(R"({"success":true,"data":{"username":"Olaf","online":)") + online + "}}");
            if (!screen) {
                screen = openProfile();
            } else {
                // runUntilIdle applies the reload's reply before the next reply is set or the
                // label is read.
                screen->reloadPressed();
                runUntilIdle();
            }
        }
        EXPECT_EQ(screen->stateLabel()->text(), c.text);
        EXPECT_EQ(screen->stateLabel()->textColor(), c.colour);
        EXPECT_EQ(screen->avatarView()->thumbURL(), "bundle://noavatar.png");
    }
}

TEST_F(ProfileTest, FieldGroupsComeFromNewerPluginsAndAFallbackGroupFromOlderOnes)
{
    struct Case {
        const char* platform;
        const char* version;
        std::string reply;
        std::vector<std::string> sections;
        std::vector<std::string> firstRows;
    };
    const std::vector<Case> cases {
        { "vb40", "1.7.0", kProfileReply, { "about", "contact", "Actions" }, { "Posts: 12", "Age: 41" } },
        { "xen10", "1.1.0", kProfileReply, { "about", "contact", "Actions" }, { "Posts: 12", "Age: 41" } },
        { "vb40", "1.6.9",
            R"({"success":true,"data":{"username":"Olaf","posts":12,"joindate":"Jun 2022","itrader_score":"5","itrader_percent":"100%",
                "groups":[{"name":"ignored","values":[]}]}})",
            { "about", "Actions" }, { "Posts: 12", "Join Date: Jun 2022", "Trader Rating: 5, 100%" } },
        { "phpbb30", "1.2.0", R"({"success":true,"data":{"username":"Olaf","itrader_score":"5"}})", { "Actions" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.version);
        hub().setForumPlatform(c.platform);
        hub().setForumVersion(std::string(c.version));
        answer("get_profile", c.reply);
        openProfile();
        EXPECT_EQ(sectionTitles(), c.sections);
        // The phpbb30 case has no field section, so section 0 there is Actions and the row check
        // is skipped.
        if (!c.firstRows.empty()) {
            EXPECT_EQ(rowTexts(0), c.firstRows) << "an empty value is left out";
        }
    }
}

// The own profile uses "Your" wording and ends with Logout, with no ban row even when ban is true.
// Another user's profile uses "By This User" wording. A signed-in user also gets a message row:
// Start a Conversation on xen10, and Send a Private Message on vb40 and ipb3. Ban User follows the
// reply's ban value alone, as mybb16 signed out shows. phpbb30 has no threads row in either case.
TEST_F(ProfileTest, TheActionRowsDependOnPlatformOwnerSignInAndBanRight)
{
    struct Case {
        const char* platform;
        const char* url;
        bool signedIn;
        bool canBan;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases {
        { "vb40", "lk://profile", true, true, { "Show All Threads You Started", "Show All Your Posts", "Logout" } },
        { "phpbb30", "lk://profile", true, false, { "Show All Your Posts", "Logout" } },
        { "vb40", "lk://profileNormal/3", true, true,
            { "Show All Threads Started By This User", "Show All Posts By This User", "Send a Private Message", "Ban User" } },
        { "xen10", "lk://profileNormal/3", true, false,
            { "Show All Threads Started By This User", "Show All Posts By This User", "Start a Conversation" } },
        { "ipb3", "lk://profileNormal/3", true, false,
            { "Show All Threads Started By This User", "Show All Posts By This User", "Send a Private Message" } },
        { "mybb16", "lk://profileNormal/3", false, true, { "Show All Threads Started By This User", "Show All Posts By This User", "Ban User" } },
        { "phpbb30", "lk://profileNormal/3", false, false, { "Show All Posts By This User" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.url + (c.signedIn ? " signed in" : "") + (c.canBan ? " can ban" : ""));
        hub().setForumPlatform(c.platform);
        hub().setLoggedIn(c.signedIn);
        // The reply's ban field is what sets canBan for the case.
        answer("get_profile", std::string(R"({"success":true,"data":{"username":"Olaf","ban":)") + (c.canBan ? "true" : "false") + "}}");
        openProfile(c.url);
        EXPECT_EQ(actionRows(), c.rows);
    }
}

// Records what the forum screen would be opened with.
class SearchResultsScreen : public kit::ViewController {
public:
    // Keeps the query value the route receives, so the test can compare it with the expected JSON.
    explicit SearchResultsScreen(kit::Value q)
        : query(std::move(q))
    {
    }
    kit::Value query;
};

// The forum route is replaced so a tap records its query instead of opening the real list. vb40
// uses search_finduser, with starteronly 1 for threads and 0 for posts, and phpbb30 uses search.
// The own profile's query has no userid.
TEST_F(ProfileTest, ThreadsAndPostsOpenTheForumScreensSearchWithThePlatformsQuery)
{
    // Mapped before any open, so the row taps reach this factory.
    navigator().map("lk://forumTableView/(initWithForumID:)",
        [](const std::string&, const kit::Value& query) { return std::make_shared<SearchResultsScreen>(query); });
    struct Case {
        const char* platform;
        const char* url;
        const char* row;
        std::string query;
    };
    const std::vector<Case> cases {
        { "vb40", "lk://profileNormal/3", "Show All Threads Started By This User",
            R"({"cmd":"search_finduser","starteronly":1,"userid":"3","showposts":0})" },
        { "vb40", "lk://profile", "Show All Your Posts", R"({"cmd":"search_finduser","starteronly":0,"showposts":1})" },
        { "phpbb30", "lk://profileNormal/3", "Show All Posts By This User", R"({"cmd":"search","userid":"3","showposts":1})" },
    };
    // Set once, and every case's openProfile reuses this reply.
    answer("get_profile", R"({"success":true,"data":{"username":"Olaf"}})");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.row);
        hub().setForumPlatform(c.platform);
        openProfile(c.url);
        ASSERT_TRUE(tapRowTitled(c.row));
        auto results = topScreen<SearchResultsScreen>();
        ASSERT_TRUE(results);
        EXPECT_EQ(navigator().lastOpen()->url, "lk://forumTableView/searchresults");
        // Both sides go through toJson, so the spacing of the expected text does not matter.
        EXPECT_EQ(results->query.toJson(), kit::Json::parse(c.query)->toJson());
        // Popping to the root means the next case opens its profile from a clean stack.
        window().visibleNavigationController()->popToRootViewController(false);
    }
}

// The composer comes up with two fields, and the reply's username is filled in as recipient. A
// refused send shows an alert, keeps the composer and its text, stops the activity, gives Send
// back, and announces nothing. The second, successful send returns to the profile and adds one
// "Message sent." announcement. vb40 sends send_pm and the other platforms send
// start_conversation.
TEST_F(ProfileTest, AMessageGoesAsThePlatformsCommandAndAFailedOneCanBeSentAgain)
{
    answer("get_profile", kProfileReply);
    struct Case {
        const char* platform;
        const char* command;
    };
    // Counts successful sends across cases. The shared Application's announcements keep growing
    // from case to case, so the expected size must grow with them.
    std::size_t sends = 0;
    for (const Case& c : { Case { "vb40", "send_pm" }, Case { "xen10", "start_conversation" }, Case { "ipb3", "start_conversation" },
             Case { "vb50", "start_conversation" } }) {
        SCOPED_TRACE(c.platform);
        hub().setForumPlatform(c.platform);
        openProfile();
        // Only xen10 labels the row Start a Conversation. ipb3 and vb50 keep the Send a Private
        // Message label although they send start_conversation.
        ASSERT_TRUE(tapRowTitled(std::string(c.platform) == "xen10" ? "Start a Conversation" : "Send a Private Message"));
        auto composer = topScreen<kit::MessageController>();
        ASSERT_TRUE(composer);
        ASSERT_EQ(composer->fields().size(), 2u);
        EXPECT_EQ(composer->fields()[0]->title(), "To");
        EXPECT_EQ(composer->fields()[0]->placeholder(), "Separate recipients with ;");
        EXPECT_EQ(composer->fieldView(0)->text(), "Olaf");
        EXPECT_EQ(composer->fields()[1]->title(), "Subject");

        ASSERT_TRUE(typeInto(composer->fieldView(1), "Lenses"));
        composer->setBody("Which one?");
        composer->updateSendCommand();
        answer(c.command, R"({"success":false,"message":"Olaf does not take messages."})");
        ASSERT_TRUE(composer->send());
        runUntilIdle();
        // The recipient comes from the To field, the title from Subject and the message from the
        // body.
        EXPECT_EQ(sent(c.command), (Fields { { "cmd", c.command }, { "recipients", "Olaf" }, { "title", "Lenses" }, { "message", "Which one?" } }));
        ASSERT_TRUE(pressAlertButton("OK"));
        EXPECT_TRUE(topScreen<kit::MessageController>()) << "the text stays";
        EXPECT_FALSE(composer->isShowingActivity());
        EXPECT_TRUE(composer->navigationItem().rightBarButtonItem()->isEnabled()) << "Send is given back";
        const auto& said = kit::Application::shared().announcements();
        EXPECT_EQ(said.size(), sends) << "a refused message is not said to be sent";

        answer(c.command, R"({"success":true,"data":{}})");
        ASSERT_TRUE(composer->send());
        runUntilIdle();
        EXPECT_TRUE(topScreen<ProfileViewController>());
        ASSERT_EQ(said.size(), ++sends);
        EXPECT_EQ(said.back(), "Message sent.");
        window().visibleNavigationController()->popToRootViewController(false);
    }
}

// The profile request is held while the screen opens and released afterwards, so the data arrives
// after the screen is shown. Ban User then presents the moderation screen in kBanUser mode,
// carrying the user's id and name, on the profile's own navigation controller.
TEST_F(ProfileTest, BanOpensTheBanFormAboveTheProfileScreen)
{
    answer("get_profile", kProfileReply);
    transport().setHolding(true);
    auto screen = openProfile();
    transport().releaseAllHeld();
    runUntilIdle();
    ASSERT_TRUE(tapRowTitled("Ban User"));
    auto ban = topScreen<cq::ModerationViewController>();
    ASSERT_TRUE(ban);
    EXPECT_EQ(ban->moderationMode(), cq::ModerationViewController::kBanUser);
    EXPECT_EQ(ban->data()["userid"].stringValue(), "3");
    EXPECT_EQ(ban->data()["username"].stringValue(), "Olaf");
    EXPECT_EQ(ban->navigationController(), screen->navigationController()) << "not inside the segment area";
}

// The screen the forum was opened from in the multi-forum edition.
class LauncherScreen : public kit::ViewController, public cq::ForumOpener {
public:
    // Counts calls so the test can tell whether the forum was left.
    void backPressed() override { ++exits; }
    int exits = 0;
};

// Here the profile is the second tab of a tab bar. Dismissing the confirmation or answering No
// sends nothing. Answering Yes clears the icon badge, sends logout, posts the listed
// notifications, signs out, forgets the stored credentials and selects the first tab. The profile
// then shows its signed-out error label.
TEST_F(ProfileTest, LogoutAsksThenSignsOutRefreshesEveryScreenAndShowsTheFirstTab)
{
    // Records these notifications, in order, into posted.
    watch({ "refreshCurrentMenuTabs", "refreshForumList", "refreshPMs", "refreshProfile", "refreshSubs", "refreshThread", "setCounts" });
    // Saved first so the test can see logout remove them.
    ASSERT_TRUE(hub().saveCredentials(kForumID, "demo", "secret"));
    // A non-zero badge, so that its reset to 0 is visible.
    kit::Application::shared().setIconBadgeNumber(4);
    auto tabs = std::make_shared<kit::TabBarController>();
    auto profile = ProfileViewController::initWithNavigatorURL("lk://profile", {});
    tabs->setViewControllers({ kit::NavigationController::withRoot(std::make_shared<cqtest::BaseScreen>()),
        kit::NavigationController::withRoot(profile) });
    tabs->setSelectedIndex(1);
    answer("get_profile", R"({"success":true,"data":{"username":"demo"}})");
    window().setRootViewController(tabs);
    runUntilIdle();

    ASSERT_TRUE(tapRowTitled("Logout"));
    auto alert = window().topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Are you sure you wish to logout?");
    // Closing the alert without a button must not log out.
    alert->dismiss();
    ASSERT_TRUE(tapRowTitled("Logout"));
    ASSERT_TRUE(pressAlertButton("No"));
    EXPECT_TRUE(transport().requestsFor("logout").empty());

    // Drops what the earlier open posted, so only logout's notifications are compared.
    posted.clear();
    answer("logout", R"({"success":true,"data":{}})");
    ASSERT_TRUE(tapRowTitled("Logout"));
    ASSERT_TRUE(pressAlertButton("Yes"));
    // Read before runUntilIdle, so the badge is cleared on Yes, before the logout reply arrives.
    EXPECT_EQ(kit::Application::shared().iconBadgeNumber(), 0);
    runUntilIdle();
    EXPECT_EQ(sent("logout"), (Fields { { "cmd", "logout" } }));
    // The reply's counts, then none: the badges go with the user.
    EXPECT_EQ(posted, (std::vector<std::string> { "setCounts", "setCounts", "refreshCurrentMenuTabs", "refreshForumList",
                          "refreshPMs", "refreshProfile", "refreshSubs", "refreshThread" }));
    EXPECT_FALSE(hub().loggedIn());
    EXPECT_FALSE(hub().credentialsForCurrentForum());
    EXPECT_EQ(tabs->selectedIndex(), 0);
    ASSERT_TRUE(profile->errorLabel()) << "the profile shows the signed-out state";
}

// The logout reply has requires_authentication true. With cqIsBranded 1 the sign-in screen opens
// modally. Otherwise the launcher's backPressed runs once. Either way no refresh notification is
// posted.
TEST_F(ProfileTest, ALogoutThatNeedsAnAccountLeavesTheForumOrAsksForTheSignIn)
{
    mapStandardRoutes({ "lk://loginView/modal" });
    auto launcher = std::make_shared<LauncherScreen>();
    // The lambda always returns the one launcher object, so exits adds up across cases.
    navigator().map("lk://home", [launcher](const std::string&, const kit::Value&) { return launcher; }, kit::RouteKind::Shared);
    navigator().viewControllerForURL("lk://home");
    hub().setExitURL("lk://home");
    watch({ "refreshProfile" });
    answer("get_profile", R"({"success":true,"data":{"username":"demo"}})");
    answer("logout", R"({"success":true,"data":{"requires_authentication":true}})");

    for (int branded : { 1, 0 }) {
        SCOPED_TRACE(branded ? "branded" : "multi-forum");
        cq::cqIsBranded = branded;
        hub().setLoggedIn(true);
        posted.clear();
        openProfile("lk://profile");
        ASSERT_TRUE(tapRowTitled("Logout"));
        ASSERT_TRUE(pressAlertButton("Yes"));
        runUntilIdle();
        EXPECT_TRUE(posted.empty()) << "the screens are not refreshed in a forum being left";
        if (branded) {
            EXPECT_EQ(navigator().lastOpen()->url, "lk://loginView/modal");
            EXPECT_EQ(launcher->exits, 0);
            // Closes the sign-in modal so the next case starts without it.
            window().visibleViewController()->dismissModalViewController(false);
        } else {
            EXPECT_EQ(launcher->exits, 1);
        }
        window().visibleNavigationController()->popToRootViewController(false);
    }
}

// Without albums the control has only the Profile segment. With albums enabled a Photos segment is
// added, but get_albums is sent only when that segment is tapped. The albums screen then fills the
// segment area with one controller on its stack and the profile part is hidden. The right button
// reads Refresh.
TEST_F(ProfileTest, AlbumsAddASecondSegmentWhoseScreenFillsTheSegmentArea)
{
    answer("get_profile", kProfileReply);
    answer("get_albums", R"({"success":true,"data":{"albums":[],"total_albums":0,"can_add":false}})");
    auto screen = openProfile();
    EXPECT_EQ(screen->segmentedControl()->numberOfSegments(), 1);
    EXPECT_EQ(screen->segmentedControl()->titleForSegment(0), "Profile");

    hub().setAlbumsEnabled(true);
    // Reopened because the segments are set when the screen is opened.
    screen = openProfile();
    ASSERT_EQ(screen->segmentedControl()->numberOfSegments(), 2);
    EXPECT_EQ(screen->segmentedControl()->titleForSegment(1), "Photos");
    EXPECT_TRUE(screen->getViewController<ProfileProfileViewController>()->isVisible());
    EXPECT_TRUE(transport().requestsFor("get_albums").empty());

    ASSERT_TRUE(screen->segmentedControl()->tapSegment(1));
    runUntilIdle();
    auto albums = screen->getViewController<cq::ProfilePhotosAlbumsViewController>();
    ASSERT_TRUE(albums);
    EXPECT_TRUE(albums->isVisible());
    EXPECT_FALSE(screen->getViewController<ProfileProfileViewController>()->isVisible());
    EXPECT_EQ(screen->segmentNavigationController()->viewControllers().size(), 1u);
    EXPECT_EQ(sent("get_albums"), (Fields { { "cmd", "get_albums" }, { "userid", "3" }, { "perpage", "10" }, { "page", "1" } }));
    EXPECT_EQ(visibleTable(), albums->tableView()) << "the album list is what the user sees";
    // The album table lives inside the profile screen's own view, not in a separately pushed
    // screen.
    EXPECT_TRUE(albums->tableView()->isDescendantOf(screen->view().get()));
    EXPECT_EQ(screen->navigationItem().rightBarButtonItem()->displayTitle(), "Refresh");
}

// Two refreshProfile posts must not add views. A refused reply shows an alert, then an error label
// with the reply's message and no avatar. The next successful refresh removes the label and
// restores the name, with the same number of subviews as before.
TEST_F(ProfileTest, RefreshingKeepsOneSetOfViewsAndAFailedProfileRecoversOnRefresh)
{
    answer("get_profile", kProfileReply);
    auto screen = openProfile();
    // Baseline taken after the first load.
    const auto views = screen->view()->subviews().size();
    kit::NotificationCenter::defaultCenter().post("refreshProfile");
    kit::NotificationCenter::defaultCenter().post("refreshProfile");
    runUntilIdle();
    EXPECT_EQ(screen->view()->subviews().size(), views);

    answer("get_profile", R"({"success":false,"message":"This member is hidden."})");
    ASSERT_TRUE(pressBarButton("Refresh"));
    runUntilIdle();
    ASSERT_TRUE(pressAlertButton("OK"));
    ASSERT_TRUE(screen->errorLabel());
    EXPECT_EQ(screen->errorLabel()->text(), "This member is hidden.");
    EXPECT_FALSE(screen->avatarView());

    answer("get_profile", kProfileReply);
    ASSERT_TRUE(pressBarButton("Refresh"));
    runUntilIdle();
    EXPECT_FALSE(screen->errorLabel());
    ASSERT_TRUE(screen->nameLabel());
    EXPECT_EQ(screen->nameLabel()->text(), "Olaf");
    EXPECT_EQ(screen->view()->subviews().size(), views);
}

// The picker gives an original of 400x200 and an edited picture of 200x100, and the sizes come
// from the edited one. With no limits it stays 200x100. With a 50 by 80 maximum it keeps its 2:1
// ratio, and the width is the tighter limit, giving 50x25. Zero limits give 80x40. avatar_resize
// false leaves it unscaled despite the 50 by 50 limits.
TEST_F(ProfileTest, TheAvatarIsScaledByTheForumsLimitsAndUploadedFromAPrivateFileThatThenGoes)
{
    struct Case {
        std::string limits;
        int width;
        int height;
    };
    const std::vector<Case> cases {
        { "", 200, 100 },
        { R"(,"avatar_max_width":50,"avatar_max_height":80)", 50, 25 },
        { R"(,"avatar_max_width":0,"avatar_max_height":0)", 80, 40 },
        { R"(,"avatar_max_width":50,"avatar_max_height":50,"avatar_resize":false)", 200, 100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limits);
        // Holding and request records are reset, so each case counts only its own upload.
        transport().setHolding(false);
        transport().clearRequests();
        answer("get_profile", R"({"success":true,"data":{"username":"demo","avatar_upload":true)" + c.limits + "}}");
        auto screen = openProfile("lk://profile");
        // The own profile with avatar_upload true makes a tap on the avatar bring up the upload
        // sheet.
        ASSERT_TRUE(screen->avatarView()->sendAction());
        auto sheet = window().topActionSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title(), "Upload a New Avatar ...");
        ASSERT_TRUE(pressSheetButton("From Library"));
        auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(screen->modalViewController());
        ASSERT_TRUE(picker);
        EXPECT_TRUE(picker->allowsEditing());

        answer("upload_avatar", R"({"success":true,"data":{}})");
        // Holding keeps the upload pending while the HUD and the file are inspected.
        transport().setHolding(true);
        ASSERT_TRUE(picker->pick(picture(400, 200), picture(200, 100)));
        EXPECT_FALSE(screen->modalViewController());
        EXPECT_TRUE(screen->hud()->isShown());
        EXPECT_EQ(screen->hud()->text(), "Resizing and Uploading...");
        auto uploads = transport().requestsFor("upload_avatar");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].timeoutSeconds, 120);
        ASSERT_EQ(uploads[0].files.size(), 1u);
        const auto file = uploads[0].files[0];
        EXPECT_EQ(file.key, "upload");
        // The picture is written as the "upload" file part inside the bundle's temporary
        // directory.
        EXPECT_EQ(file.path.parent_path(), kit::Bundle::main().temporaryDir());
        auto uploaded = kit::Image::fromFile(file.path);
        ASSERT_TRUE(uploaded);
        EXPECT_EQ(uploaded->width(), c.width);
        EXPECT_EQ(uploaded->height(), c.height);

        answer("get_profile", R"({"success":true,"data":{"username":"demo","avatarurl":"http://forum.example.com/new.png"}})");
        // The first release lets the upload finish, after which another get_profile request is
        // also held. The second release lets that reply set the new avatar URL.
        transport().releaseAllHeld();
        runUntilIdle();
        transport().releaseAllHeld();
        runUntilIdle();
        EXPECT_FALSE(std::filesystem::exists(file.path)) << "the temporary file goes with the upload";
        EXPECT_FALSE(screen->hud()->isShown());
        EXPECT_EQ(screen->avatarView()->thumbURL(), "http://forum.example.com/new.png");
    }
}

// The first upload reply is a connection failure and the second a success, used in that order. The
// repeat reuses the same file path, and the file still exists between the two attempts. It is gone
// only after the successful upload.
TEST_F(ProfileTest, TheAvatarFileOutlivesTheRepeatAfterAConnectionFailure)
{
    answer("get_profile", R"({"success":true,"data":{"username":"demo","avatar_upload":true}})");
    auto screen = openProfile("lk://profile");
    transport().replyToCommand("upload_avatar", FakeReply::connectionFailure());
    transport().replyToCommand("upload_avatar", FakeReply::json(R"({"success":true,"data":{}})"));
    transport().setHolding(true);
    // A picker that gives no edited picture uploads the one as taken.
    auto picker = std::make_shared<kit::ImagePickerController>();
    // The delegate is called directly with a 30x20 original and no edited picture.
    screen->imagePickerController(*picker, { picture(30, 20), std::nullopt, "" });
    ASSERT_EQ(transport().requestsFor("upload_avatar").size(), 1u);
    const auto path = transport().requestsFor("upload_avatar")[0].files.at(0).path;
    EXPECT_EQ(kit::Image::fromFile(path)->width(), 30);
    // Releases only the first, failing attempt, whose failure produces the second request.
    transport().releaseHeld();
    runUntilIdle();
    ASSERT_EQ(transport().requestsFor("upload_avatar").size(), 2u);
    EXPECT_EQ(transport().requestsFor("upload_avatar")[1].files.at(0).path, path);
    EXPECT_TRUE(std::filesystem::exists(path));
    transport().releaseAllHeld();
    runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Another user's profile with avatar_upload true, and the own profile with it false, both show no
// upload sheet.
TEST_F(ProfileTest, OnlyTheOwnProfileWithTheRightOffersAnAvatarUpload)
{
    for (const char* url : { "lk://profileNormal/3", "lk://profile" }) {
        answer("get_profile", std::string(R"({"success":true,"data":{"username":"demo","avatar_upload":)")
                + (std::string(url) == "lk://profile" ? "false" : "true") + "}}");
        auto screen = openProfile(url);
        ASSERT_TRUE(screen->avatarView()->sendAction());
        EXPECT_FALSE(window().topActionSheet()) << url;
    }
}

}
