/*
 * Tests the Settings screen as opened through its navigator route: its tab appearance, the
 * sections each app edition shows, and that the bundled settings files match the hub's default
 * preferences. It also covers the Facebook switch, when changed preferences reach the hub, and the
 * Clear Stored Logins confirmation. The fixture maps the settings and push-account routes and
 * reads preferences into the hub before each test. Helpers read the section titles, flip the
 * Facebook switch on its child page and render the top alert as title|message. Posts per page
 * reaches the hub only on leaving the screen, while current days applies at once.
 */
#include "ForumScreenFixture.h"

#include "core/SettingsViewController.h"
#include "kit/base/Json.h"
#include "kit/net/CookieJar.h"
#include "kit/net/HttpClient.h"
#include "kit/services/SocialSession.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/SettingsReader.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableSectionedDataSource.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using cq::SettingsViewController;

// An empty screen pushed by the push notification route, so a test can check which screen
// appeared.
class PushAccountScreen : public kit::ViewController { };

class SettingsTest : public cqtest::ForumScreenFixture {
protected:
    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        // The route as the launch maps it.
        navigator().map("lk://settings", [](const std::string& url, const kit::Value& query) {
            return SettingsViewController::initWithNavigatorURL(url, query);
        });
        navigator().map("lk://notificationSettings",
            [](const std::string&, const kit::Value&) { return std::make_shared<PushAccountScreen>(); }, kit::RouteKind::Shared);
        // Loads the stored defaults into the hub so each test starts from them.
        hub().readPreferences();
    }

    std::shared_ptr<SettingsViewController> openSettings()
    {
        open("lk://settings");
        return topScreen<SettingsViewController>();
    }

    std::vector<std::string> sectionTitles() const
    {
        auto table = visibleTable();
        // Empty when no table is visible or its data source is not sectioned.
        auto sections = table ? std::dynamic_pointer_cast<kit::TableSectionedDataSource>(table->dataSource()) : nullptr;
        return sections ? sections->sections() : std::vector<std::string> {};
    }

    // Opens the social network page and flips its switch, as the user does.
    std::shared_ptr<kit::Switch> flipFacebook(const std::shared_ptr<SettingsViewController>& settings)
    {
        // Null when the row is missing or tapping it pushed no child page; the switch lives on the
        // first child page.
        if (!tapRowTitled("Facebook Settings") || settings->childPanes().empty()) {
            return nullptr;
        }
        auto toggle = settings->childPanes()[0]->switchForKey("CQ_ENABLE_FACEBOOK");
        // Requires both a switch and a successful toggle, since the flip itself is what is under
        // test.
        EXPECT_TRUE(toggle && toggle->toggle());
        return toggle;
    }

    std::string topAlertText() const
    {
        auto alert = kit::Window::shared()->topAlert();
        // Title and message joined by |, or a fixed marker when no alert is shown.
        return alert ? alert->title() + "|" + alert->message() : "(no alert)";
    }
};

TEST_F(SettingsTest, IsTheSettingsTabThatTurnsEveryWay)
{
    auto settings = openSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->title(), "Settings");
    EXPECT_EQ(settings->navigationItem().title(), "Settings");
    EXPECT_EQ(settings->tabBarItem()->image(), "tabSettings.png");
    EXPECT_EQ(settings->navigationItem().rightBarButtonItem(), nullptr);
    EXPECT_EQ(settings->tableView()->tableFooterView(), nullptr);
    // Even with portrait lock stored and read into the hub, the settings screen still rotates to
    // landscape.
    kit::UserDefaults::standard().setObject("CQ_LOCK_PORTRAIT", true);
    hub().readPreferences();
    EXPECT_TRUE(settings->shouldAutorotateToInterfaceOrientation(kit::Orientation::LandscapeLeft));

    // Released, it no longer hears setting changes.
    EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount("kAppSettingChanged"), 1u);
    // Both the test's pointer and the navigation stack hold the screen, so both must let go before
    // the observer count drops to 0.
    settings.reset();
    ASSERT_TRUE(pressBack());
    EXPECT_EQ(kit::NotificationCenter::defaultCenter().observerCount("kAppSettingChanged"), 0u);
}

struct EditionCase {
    const char* name;
    bool branded;
    const char* options;
    bool badgesShow;
    bool pushShows;
};

void PrintTo(const EditionCase& c, std::ostream* os) { *os << c.name; }

class SettingsRows : public SettingsTest, public testing::WithParamInterface<EditionCase> { };

TEST_P(SettingsRows, FollowTheEditionAndItsPushOption)
{
    const EditionCase& c = GetParam();
    // Set before opening, so the screen is built for this edition.
    cq::cqIsBranded = c.branded ? 1 : 0;
    hub().setOptions(*kit::Json::parse(c.options));
    openSettings();
    const auto titles = sectionTitles();
    auto has = [&titles](const char* title) { return std::find(titles.begin(), titles.end(), title) != titles.end(); };
    EXPECT_EQ(has("Home Screen Badges"), c.badgesShow);
    EXPECT_EQ(has("Push Notifications"), c.pushShows);
    // Hidden rows go with their group; the rest keep theirs.
    const auto sharing = std::find(titles.begin(), titles.end(), "Sharing") - titles.begin();
    EXPECT_EQ(rowTexts(static_cast<int>(sharing)), (std::vector<std::string> { "Facebook Settings" }));
    // In every case the last section holds only Clear Stored Logins.
    EXPECT_EQ(rowTexts(static_cast<int>(titles.size()) - 1), (std::vector<std::string> { "Clear Stored Logins" }));
    bool anyBadgeRow = false;
    for (int s = 0; s < static_cast<int>(titles.size()); ++s) {
        for (const auto& text : rowTexts(s)) {
            anyBadgeRow = anyBadgeRow || text == "Count Private Messages";
        }
    }
    // When badges are hidden, the badge row must be absent from every section, not only from its
    // own group.
    EXPECT_EQ(anyBadgeRow, c.badgesShow);
}

// Branded editions hide badges. Push rows hide whenever the options hold
// CQ_HIDE_PUSH_NOTIFICATIONS, even with the value false, as the third case shows.
INSTANTIATE_TEST_SUITE_P(Editions, SettingsRows,
    testing::Values(EditionCase { "Branded", true, "{}", false, true },
        EditionCase { "MultiForum", false, "{}", true, true },
        EditionCase { "BrandedWithoutPush", true, R"({"CQ_HIDE_PUSH_NOTIFICATIONS": false})", false, false },
        EditionCase { "MultiForumWithoutPush", false, R"({"CQ_HIDE_PUSH_NOTIFICATIONS": 1})", true, false }),
    [](const testing::TestParamInfo<EditionCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, TheFileOffersEveryPreferenceWithTheHubsDefault)
{
    std::map<std::string, int> seen;
    // Both pages the screen reads: the main page and the Facebook child page.
    for (const char* page : { "Settings", "SettingsFacebook" }) {
        auto file = kit::SettingsReader::loadFile(page);
        ASSERT_TRUE(file) << page;
        for (const auto& specifier : (*file)["PreferenceSpecifiers"].items()) {
            const std::string key = specifier["Key"].stringValue();
            // Only CQ_ preferences count, and button specifiers are skipped even when they carry
            // such a key.
            if (key.rfind("CQ_", 0) != 0 || specifier["Type"].stringValue() == "PSButtonSpecifier") {
                continue;
            }
            ++seen[key];
            // Each offered default must equal the hub's real default for the same key.
            EXPECT_EQ(specifier["DefaultValue"], cq::DataManager::realDefaultPreferences()[key]) << key;
        }
    }
    for (const auto& key : cq::DataManager::realDefaultPreferences().keys()) {
        // Each default preference is offered on exactly one of the two pages.
        EXPECT_EQ(seen[key], 1) << key;
    }
    // The loop above inserts every default key, so a larger map means a page offers a CQ_ key that
    // has no default.
    EXPECT_EQ(seen.size(), cq::DataManager::realDefaultPreferences().size());

    // The social network switch opens its page.
    auto child = *kit::SettingsReader::loadFile("SettingsFacebook");
    kit::SettingsReader reader(child);
    ASSERT_FALSE(reader.sections().empty());
    // The Facebook page opens with its enable switch as the first specifier.
    EXPECT_EQ(reader.sections()[0].specifiers.at(0)["Key"], kit::Value("CQ_ENABLE_FACEBOOK"));
}

TEST_F(SettingsTest, FacebookWithoutAnApplicationIDFlipsBackWithAnError)
{
    auto settings = openSettings();
    auto toggle = flipFacebook(settings);
    ASSERT_NE(toggle, nullptr);
    // Without an application ID the switch flips back off, nothing is stored or enabled, and an
    // error alert is shown.
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(kit::UserDefaults::standard().boolForKey("CQ_ENABLE_FACEBOOK"));
    EXPECT_FALSE(hub().pFacebook());
    EXPECT_EQ(topAlertText(), "Error|The forum owner has disabled Facebook integration.");
    EXPECT_TRUE(pressAlertButton("OK"));
}

TEST_F(SettingsTest, FacebookSignsInAndTurnsOffWhenTheSignInFails)
{
    hub().initFacebook("4242");
    auto settings = openSettings();
    auto toggle = flipFacebook(settings);
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(kit::UserDefaults::standard().boolForKey("CQ_ENABLE_FACEBOOK"));
    const auto& dialogs = hub().facebook()->dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].name, "oauth");
    // Sign-in asks with the configured application ID and the fixed publish and offline scopes,
    // and the settings screen answers the dialog.
    EXPECT_EQ(dialogs[0].parameters, (kit::Dictionary { { "client_id", "4242" }, { "scope", "publish_stream,offline_access" } }));
    EXPECT_EQ(dialogs[0].delegate.lock(), std::static_pointer_cast<kit::Object>(settings));

    // The enabled state is stored and read first, so the failed sign-in has something to turn off.
    kit::UserDefaults::standard().setObject("CQ_ENABLE_FACEBOOK", true);
    hub().readPreferences();
    // Finishing the last dialog as a failure turns the switch, the stored default and the hub flag
    // back off without signing out.
    ASSERT_TRUE(hub().facebook()->finishLastDialog(false, true));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(kit::UserDefaults::standard().boolForKey("CQ_ENABLE_FACEBOOK"));
    EXPECT_FALSE(hub().pFacebook());
    EXPECT_EQ(hub().facebook()->logoutCount(), 0);
}

TEST_F(SettingsTest, FacebookSwitchedOffSignsOutOnlyWithAnApplicationID)
{
    kit::UserDefaults::standard().setObject("CQ_ENABLE_FACEBOOK", true);
    hub().initFacebook("4242");
    auto settings = openSettings();
    // Starting enabled, the flip turns Facebook off: one sign-out, no new dialog and no alert.
    ASSERT_NE(flipFacebook(settings), nullptr);
    EXPECT_EQ(hub().facebook()->logoutCount(), 1);
    EXPECT_TRUE(hub().facebook()->dialogs().empty());
    EXPECT_EQ(kit::Window::shared()->topAlert(), nullptr);
}

TEST_F(SettingsTest, ChangingTheCurrentDaysRefreshesTheCurrentTabs)
{
    watch({ "refreshCurrentMenuTabs" });
    openSettings();
    ASSERT_TRUE(tapRowTitled("Current: Last # Days: 3 Days"));
    // Current days apply at once: the hub value, one refresh notice and the row's own label all
    // update before leaving.
    ASSERT_TRUE(tapRowTitled("7 Days"));
    EXPECT_EQ(hub().pCurrentDaysBack(), 7);
    EXPECT_EQ(posted, (std::vector<std::string> { "refreshCurrentMenuTabs" }));
    EXPECT_EQ(rowTexts(1).at(0), "Current: Last # Days: 7 Days");
}

TEST_F(SettingsTest, OtherChangesApplyWhenTheUserLeavesTheSettings)
{
    watch({ "refreshCurrentMenuTabs" });
    openSettings();
    ASSERT_TRUE(tapRowTitled("Posts per Page: 15"));
    ASSERT_TRUE(tapRowTitled("25"));
    // Stored at once, but no refresh is posted and the hub keeps its old value until back is
    // pressed.
    EXPECT_EQ(kit::UserDefaults::standard().integerForKey("CQ_POSTS_PER_PAGE"), 25);
    EXPECT_TRUE(posted.empty());

    ASSERT_TRUE(pressBack());
    EXPECT_EQ(hub().pPostsPerPage(), 25);
}

TEST_F(SettingsTest, PushButtonOpensThePushAccount)
{
    openSettings();
    ASSERT_TRUE(tapRowTitled("Push Notification Settings"));
    EXPECT_TRUE(topScreen<PushAccountScreen>());
}

class ClearLoginsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Forums 3, 12 and 99 get cached info so their logins can be found; kForumID is the forum
        // the fixture has open.
        for (int forum : { 3, 12, 99 }) {
            ASSERT_TRUE(hub().cacheForumInfo(forum, "F", std::string("https://f") + std::to_string(forum) + ".example.com",
                std::nullopt, std::nullopt));
        }
        for (int forum : { 3, 12, 99, kForumID }) {
            ASSERT_TRUE(hub().saveCredentials(forum, "user", "secret"));
        }
        // One session cookie on the open forum's domain, so the test can show that clearing
        // empties the jar.
        ASSERT_TRUE(kit::HttpClient::shared().cookieJar().addCookie(
            *kit::Json::parse(R"({"Name": "bbsessionhash", "Value": "x", "Domain": "forum.example.com", "Path": "/"})")));
    }

    bool saved(int forum) { return hub().credentialsForForum(forum).has_value(); }
};

TEST_F(ClearLoginsTest, YesClearsTheLaunchersAndTheOpenForumsLoginsAndEveryCookie)
{
    // Launcher records: 3 and the string "12" are cleared, 99 keeps its login because it is not
    // listed, and the 0, -1 and id-less entries do not stop the others.
    kit::UserDefaults::standard().setObject("CQ_FAVORITES", *kit::Json::parse(R"([
        {"forumID": 0}, {"forumID": -1}, {"forumID": 3}, {"forumID": "12"}, {"forumName": "no id"}])"));
    openSettings();
    ASSERT_TRUE(tapRowTitled("Clear Stored Logins"));
    auto confirm = kit::Window::shared()->topAlert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(topAlertText(), "|Are you sure you wish to clear all your saved forum credentials? (This may take a few seconds)");
    EXPECT_EQ(confirm->tag(), 0);
    ASSERT_TRUE(pressAlertButton("Yes"));

    EXPECT_FALSE(saved(3));
    EXPECT_FALSE(saved(12));
    EXPECT_FALSE(saved(kForumID));
    EXPECT_TRUE(saved(99));
    EXPECT_TRUE(kit::HttpClient::shared().cookieJar().cookies().empty());
    EXPECT_EQ(topAlertText(), "|All login credentials have been cleared.");
}

TEST_F(ClearLoginsTest, WithoutLauncherRecordsOnlyTheOpenForumAndCookiesGo)
{
    openSettings();
    ASSERT_TRUE(tapRowTitled("Clear Stored Logins"));
    ASSERT_TRUE(pressAlertButton("Yes"));
    // Without CQ_FAVORITES only the open forum's login goes and forum 3 keeps its login, yet every
    // cookie is still removed.
    EXPECT_FALSE(saved(kForumID));
    EXPECT_TRUE(saved(3));
    EXPECT_TRUE(kit::HttpClient::shared().cookieJar().cookies().empty());
    EXPECT_EQ(topAlertText(), "|All login credentials have been cleared.");
}

TEST_F(ClearLoginsTest, NoOrADismissalClearsNothing)
{
    kit::UserDefaults::standard().setObject("CQ_FAVORITES", *kit::Json::parse(R"([{"forumID": 3}])"));
    openSettings();
    ASSERT_TRUE(tapRowTitled("Clear Stored Logins"));
    // No clears nothing, and the row can be tapped again for a fresh confirmation.
    ASSERT_TRUE(pressAlertButton("No"));
    ASSERT_TRUE(tapRowTitled("Clear Stored Logins"));
    // Nothing that backs out of an alert by its cancel button answers "Yes".
    EXPECT_LT(kit::Window::shared()->topAlert()->cancelButtonIndex(), 0);
    // Closes the second confirmation without any button; the logins and the single cookie must all
    // remain.
    kit::Window::shared()->dismissAllPresented();
    EXPECT_TRUE(saved(3));
    EXPECT_TRUE(saved(kForumID));
    EXPECT_EQ(kit::HttpClient::shared().cookieJar().cookies().size(), 1u);
    EXPECT_EQ(kit::Window::shared()->topAlert(), nullptr);
}

}
