/*
 * Checks the cookie jar shared by the HTTP client. Cookies go in and come back out as dictionaries
 * with Name, Value, Domain and Path keys, plus optional Expires, Secure and HttpOnly keys. Invalid
 * dictionaries are refused, and cookies can be deleted one at a time or all at once. The helpers
 * build those dictionaries with a default domain and the root path, and can give an expiry one
 * hour ahead so a cookie counts as persistent. The last test sends a real form request to a
 * loopback server, showing that a cookie added by hand goes out in the Cookie header only to its
 * own domain.
 */
#include "NetTestFixture.h"

#include "kit/net/CookieJar.h"
#include "kit/net/FormRequest.h"

#include <chrono>

namespace {

using kit::Value;

// Seconds since the Unix epoch plus 3600, so the cookie outlives the test; the jar holds it as a
// plain integer under Expires.
std::int64_t inAnHour()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + 3600;
}

// Builds the dictionary form the jar accepts and returns; Expires, Secure and HttpOnly are left
// out, and each test sets them where it needs them.
Value cookie(const std::string& name, const std::string& value, const std::string& domain = ".forum.example",
    const std::string& path = "/")
{
    Value c = Value::object();
    c.set("Name", name);
    c.set("Value", value);
    c.set("Domain", domain);
    c.set("Path", path);
    return c;
}

class CookieJarTest : public NetTestFixture {
protected:
    // Every test works on the jar of the shared client, the same jar that real requests read and
    // fill.
    kit::CookieJar& jar() { return kit::HttpClient::shared().cookieJar(); }
};

TEST_F(CookieJarTest, AddedCookiesAreListedWithEveryProperty)
{
    Value persistent = cookie("bbuserid", "42");
    persistent.set("Expires", static_cast<long long>(inAnHour()));
    persistent.set("Secure", true);
    persistent.set("HttpOnly", true);
    // This cookie must come back equal to what was added, so every key, including the integer
    // expiry and both flags, has to survive the round trip.
    ASSERT_TRUE(jar().addCookie(persistent));
    // An empty value and a domain without a leading dot are both accepted.
    ASSERT_TRUE(jar().addCookie(cookie("session", "", "forum.example", "/forum")));

    auto all = jar().cookies();
    ASSERT_EQ(all.size(), 2u);
    const Value* user = nullptr;
    const Value* session = nullptr;
    // The conditional picks which pointer to fill; with exactly two cookies asserted above, the
    // one not named bbuserid must be the session cookie.
    for (const auto& c : all) {
        (c["Name"].string() == "bbuserid" ? user : session) = &c;
    }
    ASSERT_TRUE(user && session);
    EXPECT_EQ(*user, persistent);
    EXPECT_EQ((*session)["Value"].string(), "");
    EXPECT_EQ((*session)["Domain"].string(), "forum.example");
    EXPECT_EQ((*session)["Path"].string(), "/forum");
    // A cookie added without Expires stays a session cookie: the key is absent rather than zero,
    // and both flags read as false.
    EXPECT_FALSE((*session)["Expires"].exists());
    EXPECT_FALSE((*session)["Secure"].boolValue());
    EXPECT_FALSE((*session)["HttpOnly"].boolValue());
}

TEST_F(CookieJarTest, AddingACookieAgainReplacesIt)
{
    // Name, domain and path match the cookie added just before, so this add replaces it instead of
    // adding a second cookie.
    ASSERT_TRUE(jar().addCookie(cookie("theme", "dark")));
    ASSERT_TRUE(jar().addCookie(cookie("theme", "light")));
    auto all = jar().cookies();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]["Value"].string(), "light");
}

TEST_F(CookieJarTest, AnInvalidOrExpiredDictionaryAddsNothing)
{
    Value noName = cookie("", "v");
    Value noDomain = cookie("n", "v", "");
    Value relativePath = cookie("n", "v", ".forum.example", "forum");
    Value tabInValue = cookie("n", "a\tb");
    Value forgedCookie = cookie("n", "v; admin=1");
    Value lineBreak = cookie("n", "v\r\nSet-Cookie: x=1");
    Value nameWithEquals = cookie("a=b", "v");
    Value numberValue = cookie("n", "v");
    numberValue.set("Value", 5);
    Value textExpiry = cookie("n", "v");
    textExpiry.set("Expires", "tomorrow");
    Value expired = cookie("n", "v");
    expired.set("Expires", 1000);
    // Each case breaks one rule. They are: not a dictionary, empty name or domain, a path not
    // starting with a slash, and a tab. Then a semicolon or line break that could smuggle in
    // another cookie or header, an equals sign in the name, a number as value, a textual expiry,
    // and an expiry 1000 seconds after the epoch, long past.
    const Value cases[] = { Value(), Value("text"), noName, noDomain, relativePath, tabInValue, forgedCookie, lineBreak,
        nameWithEquals, numberValue, textExpiry, expired };
    for (const auto& c : cases) {
        EXPECT_FALSE(jar().addCookie(c)) << c.toJson();
    }
    // No refused add may leave anything behind.
    EXPECT_TRUE(jar().cookies().empty());
}

TEST_F(CookieJarTest, DeletesOneCookieOrAll)
{
    ASSERT_TRUE(jar().addCookie(cookie("a", "1")));
    ASSERT_TRUE(jar().addCookie(cookie("b", "2")));
    // Same name as the cookie above but another path, so both are kept as separate cookies.
    ASSERT_TRUE(jar().addCookie(cookie("b", "3", ".forum.example", "/other")));
    // Matching uses name, domain and path but not the value, so an empty value still removes b at
    // the root path. A second attempt then finds nothing and returns false.
    EXPECT_TRUE(jar().deleteCookie(cookie("b", "")));
    EXPECT_FALSE(jar().deleteCookie(cookie("b", "")));
    auto left = jar().cookies();
    ASSERT_EQ(left.size(), 2u);
    for (const auto& c : left) {
        // Only a and the b under /other remain.
        EXPECT_FALSE(c["Name"].string() == "b" && c["Path"].string() == "/");
    }
    jar().deleteAllCookies();
    EXPECT_TRUE(jar().cookies().empty());
}

TEST_F(CookieJarTest, ARestoredCookieGoesWithRequestsToItsDomain)
{
    auto& s = server();
    s.on("/", [](const cqtest::LoopbackRequest&) { return cqtest::LoopbackReply {}; });
    s.start();
    ASSERT_TRUE(jar().addCookie(cookie("bbsessionhash", "restored", "127.0.0.1")));
    ASSERT_TRUE(jar().addCookie(cookie("elsewhere", "x", ".other.example")));
    auto r = kit::FormRequest::create(s.url("/"));
    r->startAsynchronous();
    ASSERT_TRUE(runUntil([&] { return r->isFinished(); }));
    // The header holds exactly one name=value pair; the cookie for other.example is left out.
    EXPECT_EQ(s.lastRequest().header("Cookie"), "bbsessionhash=restored");
}

}
