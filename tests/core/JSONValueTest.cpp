/*
 * Checks cq::readReply and cq::JSONValue, which read server replies as JSON and decode string
 * values marked with a "|B64|" prefix as base64 text, together with kit::base64DecodeLenient. A
 * table of replies drives the parameterised test: each gives the expected plain JSON, or an empty
 * string when the reply must be refused and the result absent. The error tests check which trace a
 * fragment gets versus broken input, and what a failed parse writes to the log. That log must stay
 * short and valid UTF-8, and must hold none of the text far from where reading stopped.
 */
#include "core/JSONValue.h"

#include "kit/base/Base64.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/Text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ReaderCase {
    const char* name;
    std::string reply;
    // Plain JSON of the expected value; empty when the reply must be refused.
    std::string expected;
};

void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.name;
}

// Parses an expectation with the plain parser; a malformed expectation fails the test instead of
// silently comparing against an empty value.
kit::Value plain(const std::string& json)
{
    auto value = kit::Json::parse(json);
    EXPECT_TRUE(value.has_value()) << json;
    return value.value_or(kit::Value {});
}

class ReplyReader : public testing::TestWithParam<ReaderCase> { };

TEST_P(ReplyReader, ReadsTheReplyByTheProtocolRules)
{
    const ReaderCase& c = GetParam();
    const kit::Value got = cq::readReply(c.reply).value;
    // An empty expectation means the reply must be refused, which shows as an absent value rather
    // than a JSON null.
    if (c.expected.empty()) {
        EXPECT_TRUE(got.isAbsent()) << got.toJson();
    } else {
        EXPECT_EQ(got, plain(c.expected)) << got.toJson();
    }
}

// A byte order mark is skipped whether raw or re-encoded as Latin-1 text, and a top-level scalar
// is refused. A marker counts only at the start of a string, or of a key, which then marks that
// key's string value. When base64 or the decoded UTF-8 is invalid, the text is kept without the
// marker. Decoded text stops at a zero byte, a trailing group of two or three characters still
// yields bytes, and nesting 100 deep is read while 100000 is refused.
const ReaderCase readerCases[] = {
    { "ByteOrderMarkAsBytes", "\xEF\xBB\xBF{\"a\":1}", R"({"a":1})" },
    { "ByteOrderMarkReadAsLatin1", "\xC3\xAF\xC2\xBB\xC2\xBF{\"a\":1}", R"({"a":1})" },
    { "LoneLatin1IWithDiaeresis", "\xC3\xAF", "" },
    { "TwoCharactersStartingWithIWithDiaeresis", "\xC3\xAF{", "" },
    { "IWithDiaeresisBeforeAStrayByte", "\xC3\xAF\xFF", "" },
    { "EmptyReply", "", "" },
    { "BareTrue", "true", "" },
    { "BareNumber", "42", "" },
    { "BareString", "\"|B64|aGk=\"", "" },
    { "BareNull", "null", "" },
    { "TopLevelArrayKeepsMarkedElements", R"([1,"|B64|aGk="])", R"([1,"aGk="])" },
    { "MarkedValue", R"({"t":"|B64|aGVsbG8gd8O2cmxk"})", R"({"t":"hello wörld"})" },
    { "MarkedKeyDecodesItsValue", R"({"|B64|t":"aGk="})", R"({"t":"hi"})" },
    { "MarkerRightAfterAnEscape", R"({"t":"\n|B64|aGk="})", R"({"t":"hi"})" },
    { "MarkerInsideTextIsNotAMarker", R"({"t":"x|B64|aGk="})", R"({"t":"x|B64|aGk="})" },
    { "MarkedArrayElementInAMember", R"({"a":["|B64|aGk="],"b":"aGk="})", R"({"a":["aGk="],"b":"aGk="})" },
    { "EscapedSlashInsideBase64", R"({"t":"|B64|Pz8\/"})", R"({"t":"???"})" },
    { "InvalidBase64KeepsItsText", R"({"t":"|B64|!!!"})", R"({"t":"!!!"})" },
    { "InvalidUtf8KeepsItsText", R"({"t":"|B64|//4="})", R"({"t":"//4="})" },
    { "InvalidUtf8InTheReplyItself", "{\"t\":\"a\xFF" "b\"}", "{\"t\":\"a\xEF\xBF\xBD" "b\"}" },
    { "ZeroByteEndsTheText", R"({"t":"|B64|aGkAdGhlcmU="})", R"({"t":"hi"})" },
    { "ZeroByteFirstGivesEmptyText", R"({"t":"|B64|AAAA"})", R"({"t":""})" },
    { "PartialGroupOfThree", R"({"t":"|B64|aGk"})", R"({"t":"hi"})" },
    { "PartialGroupOfTwo", R"({"t":"|B64|aA"})", R"({"t":"h"})" },
    { "PartialGroupOfOneGivesNoByte", R"({"t":"|B64|a"})", R"({"t":"a"})" },
    { "WhiteSpaceInsideBase64", R"({"t":"|B64|aG\r\nk="})", R"({"t":"hi"})" },
    { "MarkIsClearedAfterEachMember", R"({"|B64|a":1,"b":"aGk="})", R"({"a":1,"b":"aGk="})" },
    { "MarkedKeyOfAnObjectLeavesTheInnerMembers", R"({"|B64|a":{"b":"aGk="}})", R"({"a":{"b":"aGk="}})" },
    { "NestedMarkedMember", R"({"data":{"posts":[{"html":"|B64|PHA+Q2Fmw6kgJmFtcDsgbW9yZTwvcD4="}]}})",
        R"({"data":{"posts":[{"html":"<p>Café &amp; more</p>"}]}})" },
    { "MarkedEmptyValue", R"({"t":"|B64|"})", R"({"t":""})" },
    { "TruncatedObject", R"({"a":"|B64|aGk)", "" },
    { "TruncatedAfterComma", R"({"a":1,)", "" },
    { "DeepNestingIsRefused", std::string(100000, '['), "" },
    { "ModestNestingIsRead", std::string(100, '[') + std::string(100, ']'), std::string(100, '[') + std::string(100, ']') },
};

INSTANTIATE_TEST_SUITE_P(Cases, ReplyReader, testing::ValuesIn(readerCases),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// A complete JSON scalar at the top level, even with surrounding spaces, gets the specific "Valid
// fragment" trace. Text that is not JSON at all, including an empty reply, fails with some other
// non-empty trace.
TEST(ReplyReaderErrors, AWellFormedScalarFailsAsAFragmentAndBrokenTextDoesNot)
{
    for (const char* scalar : { "true", " 42 ", "\"text\"", "null" }) {
        EXPECT_EQ(cq::readReply(scalar).errorTrace, "Valid fragment, but not JSON") << scalar;
    }
    for (const char* broken : { "tru", "<html>", "{\"a\"}", "" }) {
        const cq::ReplyParse parsed = cq::readReply(broken);
        EXPECT_FALSE(parsed.ok()) << broken;
        EXPECT_NE(parsed.errorTrace, "Valid fragment, but not JSON") << broken;
        EXPECT_FALSE(parsed.errorTrace.empty()) << broken;
    }
}

TEST(ReplyReaderErrors, AFailureIsLoggedWithTheInputAndTheTrace)
{
    std::string log;
    kit::Log::captureTo(&log);
    // The expected log line has the input followed by a space and then the trace.
    const kit::Value value = cq::JSONValue("{\"a\":");
    kit::Log::captureTo(nullptr);
    EXPECT_TRUE(value.isAbsent());
    EXPECT_NE(log.find("-JSONValue failed. Error trace is: {\"a\": "), std::string::npos) << log;
}

TEST(ReplyReaderErrors, ALongFailureLogsOnlyTheTextAroundWhereReadingStopped)
{
    // A private message early in a long reply that breaks near its end.
    const std::string reply = R"({"data":{"message":"my private words","posts":[)" + std::string(50000, ' ')
        + "\"caf\xC3\xA9 before the break\",]}}";
    std::string log;
    kit::Log::captureTo(&log);
    const kit::Value value = cq::JSONValue(reply);
    kit::Log::captureTo(nullptr);
    EXPECT_TRUE(value.isAbsent());
    // The log stays far below the 50000-byte reply. It holds an ellipsis, the text just before the
    // break with the two-byte "é" kept whole, and the total length. The private message near the
    // start is left out.
    EXPECT_LT(log.size(), 600u) << log.substr(0, 600);
    EXPECT_EQ(log.find("private"), std::string::npos);
    EXPECT_NE(log.find("\u2026"), std::string::npos) << log;
    EXPECT_NE(log.find("caf\xC3\xA9 before the break\",]"), std::string::npos) << log;
    EXPECT_NE(log.find("[" + std::to_string(reply.size()) + " bytes in all]"), std::string::npos) << log;
    EXPECT_TRUE(kit::isValidUtf8(log)) << log;
}

TEST(ReplyReaderErrors, ASuccessLogsNothing)
{
    std::string log;
    kit::Log::captureTo(&log);
    const kit::Value value = cq::JSONValue("{\"success\":true}");
    kit::Log::captureTo(nullptr);
    EXPECT_TRUE(value["success"].boolValue());
    // A successful parse writes nothing at all to the log.
    EXPECT_EQ(log, "");
}

struct Base64Case {
    std::string text;
    std::string bytes;
};

TEST(LenientBase64, SkipsForeignCharactersAndStopsAtPadding)
{
    // Characters outside the base64 alphabet (tab, "-", "_", "*") are skipped, and "/" is an
    // ordinary alphabet character. Decoding stops at the first "=", so a group after padding is
    // lost and a leading "=" gives nothing.
    const Base64Case cases[] = {
        { "aGVsbG8=", "hello" },
        { "aGVs\tbG8", "hello" },
        { "a-G_V*s", "hel" },
        { "aGk=aGk=", "hi" },
        { "=aGk=", "" },
        { "", "" },
        { "Pz8/", "???" },
    };
    for (const auto& c : cases) {
        const kit::Bytes got = kit::base64DecodeLenient(c.text);
        EXPECT_EQ(std::string(got.begin(), got.end()), c.bytes) << c.text;
        // Each four characters give at most three bytes, so e.g. 8 characters may decode to no
        // more than 6 bytes.
        EXPECT_LE(got.size(), (c.text.size() + 3) / 4 * 3) << c.text;
    }
}

}
