#include "kit/base/URL.h"

#include <gtest/gtest.h>

using namespace kit;

namespace {

TEST(URLTest, EscapingLeavesOnlyUnreservedCharactersAndEscapesEveryByte)
{
    EXPECT_EQ(escapeQueryComponent("a b&c/é~"), "a%20b%26c%2F%C3%A9~");
    EXPECT_EQ(escapeQueryComponent("!*'\"();:@&=+$,/?%#[]"), "%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
    EXPECT_EQ(escapeQueryComponent("AZaz09-._~"), "AZaz09-._~");
    // Escaping and decoding give the text back, whatever it holds.
    std::string any = "x=1&y=%41\n\xff";
    EXPECT_EQ(unescapePercent(escapeQueryComponent(any)), any);
}

TEST(URLTest, ParsingSplitsRoutesWebAddressesAndOpaqueURLs)
{
    auto route = URL::parse("lk://threadTableView/7?title=A%20b#top");
    ASSERT_TRUE(route);
    EXPECT_EQ(route->scheme, "lk");
    EXPECT_EQ(route->host, "threadTableView");
    EXPECT_EQ(route->pathComponents(), std::vector<std::string> { "7" });
    EXPECT_EQ(route->query, "title=A%20b");
    EXPECT_EQ(route->withoutQuery(), "lk://threadTableView/7");

    auto web = URL::parse("HTTPS://me:secret@Forum.Example.ORG:8443/a/b?x");
    ASSERT_TRUE(web);
    EXPECT_EQ(web->scheme, "https");
    EXPECT_EQ(web->userInfo, "me:secret");
    EXPECT_EQ(web->host, "Forum.Example.ORG");
    EXPECT_EQ(web->effectivePort(), 8443);
    EXPECT_TRUE(web->sameOrigin(*URL::parse("https://forum.example.org:8443/other")));
    EXPECT_FALSE(web->sameOrigin(*URL::parse("https://forum.example.org/other")));
    EXPECT_EQ(URL::parse("http://[::1]/x")->host, "[::1]");
    EXPECT_EQ(URL::parse("http://h/")->effectivePort(), 80);

    auto mail = URL::parse("MailTo:someone@example.com");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->scheme, "mailto");
    EXPECT_FALSE(mail->hasAuthority);

    for (const char* bad : { "", ":x", " http://a", "1http://a", "java\nscript:x", "no scheme", "http://h:8x/", "http://h:99999/" }) {
        EXPECT_FALSE(URL::parse(bad)) << bad;
    }
}

TEST(URLTest, ReferencesResolveAgainstTheWholeBase)
{
    const std::string base = "http://h.org/forum/show.php?x=1#f";
    const std::pair<const char*, const char*> cases[] = {
        { "?page=2", "http://h.org/forum/show.php?page=2" },
        { "#post5", "http://h.org/forum/show.php?x=1#post5" },
        { "next.php", "http://h.org/forum/next.php" },
        { "../up.php", "http://h.org/up.php" },
        { "../../../top", "http://h.org/top" },
        { "./a/./b/../c", "http://h.org/forum/a/c" },
        { "/root?q", "http://h.org/root?q" },
        { "//cdn.example/x.png", "http://cdn.example/x.png" },
        { "https://other.example/", "https://other.example/" },
        { "  a b.php ", "http://h.org/forum/a%20b.php" },
        { "caf\xC3\xA9.php", "http://h.org/forum/caf%C3%A9.php" },
    };
    for (const auto& [reference, expected] : cases) {
        EXPECT_EQ(URL::resolve(base, reference), expected) << reference;
    }
    EXPECT_FALSE(URL::resolve("not a url", "x"));
}

}
