/*
 * Tests how the shared hub keeps a user's session across the cookie jar, user defaults, keychain,
 * request transport and analytics tracker. Cookies move between the HTTP client's jar and the
 * stored "CQ_COOKIES" archive through saveCookies and restoreCookies, each used after
 * readPreferences. relaunch wipes in-process state, so only stored data carries over. Credentials
 * live in the keychain under per-forum accounts and are handed out only for the origin named by
 * the forum's stored address. Push tests record outgoing requests to check which edition sends
 * what and when; the last tests cover forum logout, page-view tracking and the social session.
 */
#include "HubFixture.h"

#include "kit/base/Log.h"
#include "kit/net/CookieJar.h"
#include "kit/services/SocialSession.h"

namespace {

// Builds a cookie property dictionary for one host and the root path; every cookie here shares
// that domain, so only the name and value vary between cases.
kit::Value cookie(const std::string& name, const std::string& value)
{
    return kit::Value(kit::Dictionary {
        { "Name", name }, { "Value", value }, { "Domain", "forum.example" }, { "Path", "/" } });
}

// Collects names in jar or archive order, so the comparisons below also check that order is kept.
std::vector<std::string> cookieNames(const kit::Array& cookies)
{
    std::vector<std::string> names;
    for (const auto& c : cookies)
        names.push_back(c["Name"].stringValue());
    return names;
}

// All cookie tests work on the shared HTTP client's jar, the same one the hub saves from and
// restores into.
kit::CookieJar& jar() { return kit::HttpClient::shared().cookieJar(); }

using DataManagerCookiesTest = HubFixture;

// The 4000-character limit is inclusive: "fits" at exactly 4000 is kept and "long" at 4001 is
// dropped.
TEST_F(DataManagerCookiesTest, SavingLeavesOutValuesLongerThan4000Characters)
{
    // Preferences are read first; saveCookies then fills both the in-memory pCookies and the
    // stored archive, which are both checked below.
    hub().readPreferences();
    ASSERT_TRUE(jar().addCookie(cookie("fits", std::string(4000, 'a'))));
    ASSERT_TRUE(jar().addCookie(cookie("long", std::string(4001, 'b'))));
    // The two bytes appended make this value 4001 bytes long, yet it is expected to be kept, so
    // the limit is not counted in bytes.
    ASSERT_TRUE(jar().addCookie(cookie("wide", std::string(3999, 'c') + "\xC3\xA9")));

    hub().saveCookies();

    EXPECT_EQ(cookieNames(hub().pCookies()["cookies"].items()), (std::vector<std::string> { "fits", "wide" }));
    auto stored = kit::UserDefaults::standard().objectForKey("CQ_COOKIES");
    EXPECT_EQ(cookieNames(stored["cookies"].items()), (std::vector<std::string> { "fits", "wide" }));
}

// Restoring filters entry by entry. An over-long value, a dictionary without a domain and a
// non-dictionary are each skipped, and the entry after them is still restored.
TEST_F(DataManagerCookiesTest, RestoringSkipsLongValuesAndPropertiesThatMakeNoCookie)
{
    kit::Value archive = kit::Value::object();
    archive.set("cookies",
        kit::Array {
            cookie("fits", std::string(4000, 'a')),
            cookie("long", std::string(4001, 'b')),
            kit::Value(kit::Dictionary { { "Name", "nodomain" }, { "Value", "x" } }),
            kit::Value("not a dictionary"),
            cookie("last", "z"),
        });
    // The archive is written to user defaults before readPreferences, and restoreCookies takes its
    // entries from there.
    kit::UserDefaults::standard().setObject("CQ_COOKIES", archive);
    hub().readPreferences();

    hub().restoreCookies();

    EXPECT_EQ(cookieNames(jar().cookies()), (std::vector<std::string> { "fits", "last" }));
}

// A stored string in place of the archive gives an empty jar, and afterwards the stored key holds
// an object instead of the string.
TEST_F(DataManagerCookiesTest, ArchiveThatIsNotADictionaryStartsEmpty)
{
    kit::UserDefaults::standard().setObject("CQ_COOKIES", "garbage");
    hub().readPreferences();
    hub().restoreCookies();
    EXPECT_TRUE(jar().cookies().empty());
    EXPECT_TRUE(kit::UserDefaults::standard().objectForKey("CQ_COOKIES").isObject());
}

// Round trip: save the cookie, relaunch, then read preferences and restore.
TEST_F(DataManagerCookiesTest, CookiesSurviveANewProcessState)
{
    hub().readPreferences();
    ASSERT_TRUE(jar().addCookie(cookie("session", "abc123")));
    hub().saveCookies();

    // relaunch empties the jar, so the cookie seen below can only come from the stored archive.
    relaunch();
    EXPECT_TRUE(jar().cookies().empty());
    hub().readPreferences();
    hub().restoreCookies();

    auto cookies = jar().cookies();
    ASSERT_EQ(cookieNames(cookies), std::vector<std::string> { "session" });
    EXPECT_EQ(cookies[0]["Value"].stringValue(), "abc123");
}

// Credentials are read straight from the keychain under the main bundle identifier. As the
// expectations below show, the username is kept under the account "u-<id>" and the password under
// "p-<id>".
class DataManagerCredentialsTest : public HubFixture {
protected:
    // Assumes the shared keychain is a MemoryKeychain, so that a test can switch it into failing
    // mode.
    kit::MemoryKeychain& keychain() { return static_cast<kit::MemoryKeychain&>(*kit::Keychain::shared()); }
    // Returns the item's secret, or an empty string where none is stored, as the checks for
    // removed items expect.
    std::string item(const std::string& account)
    {
        return kit::Keychain::shared()->password(kit::Bundle::main().identifier(), account).secret;
    }
};

// Credentials are saved once for forum 7, then each case re-caches the forum's address and asks
// again, so the origin check runs when credentials are handed out. Scheme and port must match,
// with 443 matching https's implied port. Host case and path are ignored, and an unparseable
// address hands out nothing.
TEST_F(DataManagerCredentialsTest, CredentialsGoOnlyToTheOriginTheyWereSavedFor)
{
    openForum(7, "https://forum.example/board");
    ASSERT_TRUE(hub().saveCredentials(7, "ann", "secret"));
    EXPECT_EQ(item("u-7"), "ann");
    EXPECT_EQ(item("p-7"), "secret");

    struct Case {
        const char* storedURL;
        bool handedOut;
    };
    const Case cases[] = {
        { "https://forum.example/board", true },
        { "https://FORUM.example:443/other", true },
        { "http://forum.example/board", false },
        { "https://forum.example:8443/board", false },
        { "https://elsewhere.example/board", false },
        { "not an address", false },
    };
    for (const auto& c : cases) {
        // The username and password are not saved again; only the stored address changes between
        // cases.
        ASSERT_TRUE(hub().cacheForumInfo(7, "Forum", c.storedURL, std::nullopt, std::nullopt));
        auto credentials = hub().credentialsForCurrentForum();
        EXPECT_EQ(credentials.has_value(), c.handedOut) << c.storedURL;
        if (credentials) {
            EXPECT_EQ(credentials->username, "ann");
            EXPECT_EQ(credentials->password, "secret");
        }
    }
}

// Forum 8 was never cached, so it has no address: saving fails and no password item exists.
TEST_F(DataManagerCredentialsTest, NothingIsSavedForAForumWithoutAnAddress)
{
    EXPECT_FALSE(hub().saveCredentials(8, "ann", "secret"));
    EXPECT_EQ(item("p-8"), "");
}

// While the keychain fails, reading returns nothing, saving fails and clearing has no lasting
// effect: once the keychain works again, the first saved username is still there.
TEST_F(DataManagerCredentialsTest, AFailingKeychainMeansNoCredentials)
{
    openForum(7, "https://forum.example");
    ASSERT_TRUE(hub().saveCredentials(7, "ann", "secret"));
    keychain().setFailing(true);
    EXPECT_FALSE(hub().credentialsForForum(7));
    EXPECT_FALSE(hub().saveCredentials(7, "bob", "other"));
    hub().clearCredentialsForCurrentForum();
    keychain().setFailing(false);
    EXPECT_EQ(hub().credentialsForForum(7)->username, "ann");
}

// Each openForum makes its forum current, so the clear acts on forum 9 only and forum 7 keeps its
// items.
TEST_F(DataManagerCredentialsTest, ClearingRemovesTheOpenForumsItemsOnly)
{
    openForum(7, "https://seven.example");
    ASSERT_TRUE(hub().saveCredentials(7, "ann", "secret"));
    openForum(9, "https://nine.example");
    ASSERT_TRUE(hub().saveCredentials(9, "bob", "other"));

    hub().clearCredentialsForCurrentForum();
    EXPECT_FALSE(hub().credentialsForForum(9));
    EXPECT_EQ(item("u-9"), "");
    EXPECT_TRUE(hub().credentialsForForum(7));

    // With no forum open, clearing removes nothing.
    hub().setCurrentForumID(std::nullopt);
    hub().clearCredentialsForCurrentForum();
    EXPECT_TRUE(hub().credentialsForForum(7));
}

// Records every request the hub sends, so tests can count and inspect them.
class DataManagerPushTest : public HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        sent = recordRequests();
    }
    // Replaces the hub's options with one that holds the hide-push key; the test that calls this
    // expects push to be off afterwards in both editions.
    void hidePush()
    {
        kit::Value options = kit::Value::object();
        options.set("CQ_HIDE_PUSH_NOTIFICATIONS", 0);
        hub().setOptions(options);
    }
    // Opens forum 3 over plain http with a platform and the given plugin version, the inputs that
    // decide whether a token goes to the forum.
    void openSupportingForum(const char* version)
    {
        openForum(3, "http://forum.example");
        hub().setForumPlatform("vb38");
        hub().setForumVersion(version);
    }

    std::shared_ptr<RecordingTransport> sent;
    // Fixed device token; requests are expected to carry it as the text shown in the tests.
    const kit::Bytes token { 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xff };
};

// With plugin 1.7.3 the token is stored and push is being tried but not used, since there is no
// account. Exactly one request goes to the forum's request path.
TEST_F(DataManagerPushTest, BrandedEditionRegistersTheTokenWithTheForum)
{
    openSupportingForum("1.7.3");
    hub().initPushWithToken(token);

    EXPECT_EQ(hub().deviceToken(), token);
    EXPECT_FALSE(hub().usingPush()) << "a token alone is no push account";
    EXPECT_TRUE(hub().tryingToUsePush());
    ASSERT_EQ(sent->requests.size(), 1u);
    EXPECT_EQ(sent->requests[0].url, "http://forum.example/colloquo/request.php");
    EXPECT_EQ(sent->field(0, "cmd"), "set_push_token");
    EXPECT_EQ(sent->field(0, "token"), "<01234567 89abcdef ff>");
    EXPECT_EQ(sent->field(0, "cqp"), "ip");
}

// A push account saved before the token arrives is loaded together with it, which turns usingPush
// on.
TEST_F(DataManagerPushTest, BrandedEditionLoadsTheStoredPushAccountWithTheToken)
{
    openSupportingForum("1.7.3");
    ASSERT_TRUE(hub().savePushCredentials("ann", "pw"));
    hub().initPushWithToken(token);
    EXPECT_TRUE(hub().usingPush());
    EXPECT_EQ(hub().pushUserName(), "ann");
    EXPECT_EQ(hub().pushPassword(), "pw");
}

// Plugin 1.7.2 gets no token request, even though push is being tried.
TEST_F(DataManagerPushTest, ForumTokenRegistrationWaitsForAPluginThatSupportsIt)
{
    openSupportingForum("1.7.2");
    hub().initPushWithToken(token);
    EXPECT_TRUE(hub().tryingToUsePush());
    EXPECT_TRUE(sent->requests.empty());

    // The version is raised, but the forum is closed first, so setPushToken has no address to send
    // to.
    hub().setForumVersion("1.8");
    hub().setCurrentForumID(std::nullopt);
    hub().setPushToken();
    EXPECT_TRUE(sent->requests.empty()) << "no forum open, no address";
}

// In the multi-forum edition the central address comes from the environment, and
// BuildSettings::reset makes it be read again. A token without an account sends nothing. After the
// account is saved, a second initPushWithToken sends one request carrying the account, the token
// and active set.
TEST_F(DataManagerPushTest, MultiForumEditionRegistersWithTheCentralAccount)
{
    cq::cqIsBranded = 0;
    ::setenv("CQ_CENTRAL_URL", "http://127.0.0.1:9/", 1);
    cq::BuildSettings::reset();
    hub().initPushWithToken(token);
    EXPECT_FALSE(hub().usingPush()) << "without an account";
    EXPECT_TRUE(sent->requests.empty());

    ASSERT_TRUE(hub().savePushCredentials("ann", "pw"));
    hub().initPushWithToken(token);
    ::unsetenv("CQ_CENTRAL_URL");

    EXPECT_TRUE(hub().usingPush());
    EXPECT_TRUE(hub().tryingToUsePush());
    EXPECT_EQ(hub().pushUserName(), "ann");
    ASSERT_EQ(sent->requests.size(), 1u);
    EXPECT_EQ(sent->requests[0].url, "http://127.0.0.1:9/colloquo/request.php");
    EXPECT_EQ(sent->requests[0].fields, (std::vector<kit::FormField> { { "cmd", "push" }, { "username", "ann" },
                                            { "password", "pw" }, { "token", "<01234567 89abcdef ff>" }, { "active", "1" } }));
}

// Runs once per edition. relaunch between passes clears the hub, and recording starts again so the
// second pass counts only its own requests.
TEST_F(DataManagerPushTest, HiddenPushStoresAndSendsNothing)
{
    for (unsigned char branded : { 1, 0 }) {
        cq::cqIsBranded = branded;
        hidePush();
        openSupportingForum("9.9");
        ASSERT_TRUE(hub().savePushCredentials("ann", "pw"));
        hub().startPush();
        // With push hidden, neither startPush nor initPushWithToken stores the token, loads the
        // account or sends anything.
        hub().initPushWithToken(token);
        EXPECT_TRUE(hub().deviceToken().empty());
        EXPECT_FALSE(hub().usingPush());
        EXPECT_FALSE(hub().tryingToUsePush());
        EXPECT_EQ(hub().pushUserName(), "");
        EXPECT_TRUE(sent->requests.empty());

        // logoutPush while push is hidden leaves the saved account in the keychain under "u-cq".
        hub().logoutPush();
        EXPECT_EQ(kit::Keychain::shared()->password(kit::Bundle::main().identifier(), "u-cq").secret, "ann");
        relaunch();
        sent = recordRequests();
    }
}

// startPush tries push only once an account is saved. logoutPush clears both the in-memory account
// and the stored one, so after relaunch startPush has nothing to try.
TEST_F(DataManagerPushTest, StartAndLogoutOfTheCentralAccount)
{
    hub().startPush();
    EXPECT_FALSE(hub().tryingToUsePush());

    ASSERT_TRUE(hub().savePushCredentials("ann", "pw"));
    hub().startPush();
    EXPECT_TRUE(hub().tryingToUsePush());
    EXPECT_EQ(hub().pushUserName(), "ann");
    EXPECT_EQ(hub().pushPassword(), "pw");

    hub().logoutPush();
    EXPECT_FALSE(hub().tryingToUsePush());
    EXPECT_FALSE(hub().usingPush());
    EXPECT_EQ(hub().pushUserName(), "");
    EXPECT_EQ(hub().pushPassword(), "");
    relaunch();
    hub().startPush();
    EXPECT_FALSE(hub().tryingToUsePush());
}

using DataManagerLogoutTest = HubFixture;

// forumLogout clears the login, ads, registration, albums, link and analytics settings and the
// open forum, and it stops the analytics tracker.
TEST_F(DataManagerLogoutTest, ForumLogoutClearsExactlyTheSessionOfTheForum)
{
    hub().readPreferences();
    openForum(4, "http://forum.example");
    auto& h = hub();
    h.setLoggedIn(true);
    h.setLoggedInUsername("ann");
    h.setForumPlatform("xen10");
    h.setForumVersion("1.2");
    h.setShowAds(7);
    h.setShowCMS(true);
    h.setDefaultCMSSection(3);
    h.setAllowRegistration(true);
    h.setAlbumsEnabled(true);
    h.setAdMobPublisherID("ad");
    h.setViglinkSubID("sub");
    h.setViglinkAPIKey("key");
    h.googleAnalyticsStart("UA-1");
    h.initFacebook("123");
    h.setPushVerified(true);
    // The cookie in the jar lets the final check show that forumLogout saves cookies.
    ASSERT_TRUE(jar().addCookie(cookie("session", "abc")));

    h.forumLogout();

    EXPECT_FALSE(h.loggedIn());
    EXPECT_EQ(h.loggedInUsername(), "");
    EXPECT_EQ(h.showAds(), 0);
    EXPECT_FALSE(h.currentForumID());
    EXPECT_FALSE(h.showCMS());
    EXPECT_FALSE(h.allowRegistration());
    EXPECT_FALSE(h.albumsEnabled());
    EXPECT_EQ(h.adMobPublisherID(), "");
    EXPECT_EQ(h.viglinkSubID(), "");
    EXPECT_EQ(h.viglinkAPIKey(), "");
    EXPECT_EQ(h.googleAnalyticsID(), "");
    EXPECT_FALSE(kit::AnalyticsTracker::shared().running());
    // Kept: what describes the platform, the social session and the push account.
    EXPECT_EQ(h.forumPlatform(), "xen10");
    EXPECT_EQ(h.forumVersion(), "1.2");
    EXPECT_EQ(h.defaultCMSSection(), 3);
    EXPECT_EQ(h.facebookApplicationID(), "123");
    EXPECT_NE(h.facebook(), nullptr);
    EXPECT_TRUE(h.pushVerified());
    // The cookies were saved on the way out.
    EXPECT_EQ(cookieNames(kit::UserDefaults::standard().objectForKey("CQ_COOKIES")["cookies"].items()),
        std::vector<std::string> { "session" });
}

using DataManagerServicesTest = HubFixture;

// A page view sent before googleAnalyticsStart is dropped. Once tracking starts, the dispatch
// period is 60 seconds. Each view then carries custom variables in slots 1 to 3: a readable device
// name derived from the machine identifier, the system version and the bundle's short version.
TEST_F(DataManagerServicesTest, PageViewsCarryTheDeviceAndVersionsOnlyWithAnAccount)
{
    hub().googleAnalyticsPageview("/forum/1");
    EXPECT_TRUE(kit::AnalyticsTracker::shared().pageViews().empty());

    kit::Device::current().machine = "iPhone3,1";
    kit::Device::current().systemVersion = "5.0";
    hub().googleAnalyticsStart("UA-9");
    EXPECT_EQ(kit::AnalyticsTracker::shared().dispatchPeriodSeconds(), 60);
    hub().googleAnalyticsPageview("/thread/2");

    const auto& views = kit::AnalyticsTracker::shared().pageViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].path, "/thread/2");
    EXPECT_EQ(views[0].variables.at(1), std::make_pair(std::string("device_type"), std::string("iPhone 4")));
    EXPECT_EQ(views[0].variables.at(2), std::make_pair(std::string("device_version"), std::string("5.0")));
    EXPECT_EQ(views[0].variables.at(3),
        std::make_pair(std::string("colloquo_version"), kit::Bundle::main().shortVersion()));
}

// Page views are logged only when cqIsDebug is set. The second path contains a format marker and
// is expected in the log line exactly as written.
TEST_F(DataManagerServicesTest, DebugBuildsLogEachPageView)
{
    std::string lines;
    kit::Log::captureTo(&lines);
    hub().googleAnalyticsStart("UA-9");
    hub().googleAnalyticsPageview("/forum/1");
    EXPECT_EQ(lines.find("GAN: Tracking"), std::string::npos);
    cq::cqIsDebug = 1;
    hub().googleAnalyticsPageview("/forum/%@");
    kit::Log::captureTo(nullptr);
    EXPECT_NE(lines.find("GAN: Tracking /forum/%@, Variables: device_type:"), std::string::npos);
}

// A second initFacebook keeps the first session object, which keeps its first application ID,
// while the hub's stored ID takes the new value.
TEST_F(DataManagerServicesTest, SocialSessionIsMadeOnce)
{
    hub().initFacebook("111");
    auto session = hub().facebook();
    ASSERT_NE(session, nullptr);
    hub().initFacebook("222");
    EXPECT_EQ(hub().facebook(), session);
    EXPECT_EQ(hub().facebookApplicationID(), "222");
    EXPECT_EQ(session->applicationID(), "111");
}

}
