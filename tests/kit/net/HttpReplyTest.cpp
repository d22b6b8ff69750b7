/*
 * Checks how HttpReply turns body bytes into text and finds its headers, and checks the UTF-8
 * validator used in decoding. replyWith builds a status-200 reply from an optional content type
 * and a body. The table-driven test compares text() with the expected bytes, one row per charset
 * rule, while the header test covers case-insensitive lookup and repeated header names.
 */
#include "kit/net/CharsetDecoder.h"
#include "kit/net/HttpReply.h"
#include "kit/base/Text.h"

#include <gtest/gtest.h>

namespace {

kit::HttpReply replyWith(std::string contentType, std::string_view body)
{
    kit::HttpHeaders headers;
    // An empty content type leaves the header out entirely, which is what separates the "no
    // content type at all" row from rows that have a header but no charset.
    if (!contentType.empty()) {
        headers.emplace_back("content-type", contentType);
    }
    return kit::HttpReply(200, headers, kit::Bytes(body.begin(), body.end()));
}

TEST(HttpReply, TextIsDecodedWithTheCharsetTheReplyNamesElseUtf8WhenValidElseLatin1)
{
    struct Case {
        const char* name;
        std::string contentType;
        std::string_view body;
        std::string_view text;
    };
    // Each row carries its rule as name, which is streamed into the failure message so a broken
    // row identifies itself. Expected text is always given as UTF-8 bytes.
    const Case cases[] = {
        // The platform read every unnamed reply as Latin-1 and garbled UTF-8.
        { "utf-8 without charset", "application/json", "{\"t\":\"Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE6\x97\xA5\"}",
            "{\"t\":\"Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE6\x97\xA5\"}" },
        { "latin-1 without charset", "text/html", "caf\xE9", "caf\xC3\xA9" },
        { "no content type at all", "", "caf\xC3\xA9", "caf\xC3\xA9" },
        { "named latin-1", "text/html; charset=ISO-8859-1", "\xC3\xA9", "\xC3\x83\xC2\xA9" },
        { "named quoted utf-8", "application/json; charset=\"UTF-8\"", "\xE2\x82\xAC", "\xE2\x82\xAC" },
        { "named windows-1252", "text/plain; format=flowed; charset=windows-1252", "\x80", "\xE2\x82\xAC" },
        { "named utf-8 that is not", "text/plain; charset=utf-8", "caf\xE9", "caf\xC3\xA9" },
        { "unknown charset", "text/plain; charset=x-unheard-of", "caf\xC3\xA9", "caf\xC3\xA9" },
        { "utf-8 byte-order mark", "application/json", "\xEF\xBB\xBF{}", "{}" },
        { "byte-order mark read as latin-1", "application/json; charset=iso-8859-1", "\xEF\xBB\xBF{}",
            "\xC3\xAF\xC2\xBB\xC2\xBF{}" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replyWith(c.contentType, c.body).text(), c.text) << c.name;
    }
}

TEST(HttpReply, HeadersAreFoundWithoutRegardToCase)
{
    // The two cookie headers differ only in case, so both must be kept, in the order given, for
    // headerValues to return both.
    kit::HttpReply reply(404, { { "Set-Cookie", "a=1" }, { "set-cookie", "b=2" }, { "X-One", "1" } }, {});
    EXPECT_EQ(reply.status(), 404);
    EXPECT_EQ(reply.header("x-one"), "1");
    EXPECT_EQ(reply.headerValues("SET-COOKIE"), (std::vector<std::string> { "a=1", "b=2" }));
    // header gives a result that tests false when no header has the name, which is distinct from a
    // header with an empty value.
    EXPECT_FALSE(reply.header("X-Two"));
}

TEST(CharsetDecoder, RejectsMalformedUtf8)
{
    const std::string_view invalid[] = {
        "\xC0\xAF",         // overlong
        "\xE0\x80\xAF",     // overlong
        "\xED\xA0\x80",     // surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xE2\x82",         // cut short
        "\x80",
    };
    for (auto bytes : invalid) {
        EXPECT_FALSE(kit::isValidUtf8(bytes));
    }
    // The accepted string mixes ASCII with multi-byte sequences, so a validator that simply
    // rejected every high byte would fail here.
    EXPECT_TRUE(kit::isValidUtf8("plain \xF0\x9F\x98\x80 \xEF\xBF\xBD"));
}

}
