/*
 * Checks percent-escaping of query components, the split of URLs into scheme, host, path, query
 * and authority flag, and URLPattern matching against parsed URLs.
 */
#include "kit/ui/URLComponents.h"
#include "kit/ui/URLPattern.h"

#include <gtest/gtest.h>

using namespace kit;

namespace {

TEST(URLComponentsTest, EscapingLeavesOnlyUnreservedCharactersAndEscapesEveryByte)
{
    // Only unreserved characters survive; a multi-byte letter is escaped byte by byte, giving two
    // escapes.
    EXPECT_EQ(escapeQueryComponent("a b&c/é~"), "a%20b%26c%2F%C3%A9~");
    EXPECT_EQ(escapeQueryComponent("!*'\"();:@&=+$,/?%#[]"), "%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
    EXPECT_EQ(escapeQueryComponent("AZaz09-._~"), "AZaz09-._~");
    // Escaping and decoding give the text back, whatever it holds.
    std::string any = "x=1&y=%41\n\xff";
    // The literal '%41' is escaped to '%2541', so decoding returns '%41' rather than 'A'.
    EXPECT_EQ(unescapePercent(escapeQueryComponent(any)), any);
}

TEST(URLComponentsTest, ParsingSplitsRoutesWebAddressesAndOpaqueURLs)
{
    // The fragment stays out of both the query and withoutQuery, and the query stays escaped.
    auto route = URLComponents::parse("lk://threadTableView/7?title=A%20b#top");
    ASSERT_TRUE(route);
    EXPECT_EQ(route->scheme, "lk");
    EXPECT_EQ(route->host, "threadTableView");
    EXPECT_EQ(route->pathComponents(), std::vector<std::string> { "7" });
    EXPECT_EQ(route->query, "title=A%20b");
    EXPECT_EQ(route->withoutQuery(), "lk://threadTableView/7");

    auto mail = URLComponents::parse("MailTo:someone@example.com");
    ASSERT_TRUE(mail);
    // The scheme is lowercased, and a URL without '//' has no authority.
    EXPECT_EQ(mail->scheme, "mailto");
    EXPECT_FALSE(mail->hasAuthority);

    for (const char* bad : { "", ":x", " http://a", "1http://a", "java\nscript:x", "no scheme" }) {
        // Refused: empty text, an empty scheme, a leading blank, a leading digit, a control
        // character in the scheme, and text without a colon.
        EXPECT_FALSE(URLComponents::parse(bad)) << bad;
    }
}

TEST(URLComponentsTest, PatternsMatchTheirOwnShapeOnly)
{
    auto pattern = URLPattern::parse("lk://poll-12/(initWithThreadID:)");
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->parameterName(), "initWithThreadID:");
    EXPECT_EQ(pattern->match(*URLComponents::parse("lk://poll-12/99")), "99");
    EXPECT_FALSE(pattern->match(*URLComponents::parse("lk://poll-13/99")));
    EXPECT_FALSE(pattern->match(*URLComponents::parse("lk://poll-12")));
    EXPECT_FALSE(pattern->match(*URLComponents::parse("http://poll-12/99")));
    EXPECT_FALSE(URLPattern::parse("not a pattern"));
}

}
