/*
 * Checks kit::Json reading and writing of kit::Value, for compact and pretty output. Round trips
 * keep int and real types and key order. The writer escapes control characters, repairs invalid
 * UTF-8 and writes bytes as base64. Other tests cover the byte offsets reported for malformed
 * input, escape and surrogate decoding, and how numbers are typed. They also exercise the onString
 * hook and its roles, the top-level and depth options, duplicate keys, and the base64 helpers.
 */
#include "kit/base/Json.h"

#include "kit/base/Base64.h"

#include <gtest/gtest.h>

#include <limits>

using kit::Json;
using kit::JsonStringRole;
using kit::Value;

TEST(Json, WrittenValuesReadBackEqualWithTheirTypes)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so reading it back intact
    // shows integers are kept as 64-bit ints.
    Value doc = Value::object()
                    .set("int", 7)
                    .set("big", 9007199254740993LL)
                    .set("real", 2.5)
                    .set("whole real", 3.0)
                    .set("tiny", 1e-300)
                    .set("text", "quote\" backslash\\ slash/ tab\t nl\n bell\x07 del\x7f")
                    .set("unicode", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80")
                    .set("null", nullptr)
                    .set("flags", Value::array().push(true).push(false))
                    .set("nested", Value::object().set("empty", Value::array()).set("obj", Value::object()));
    for (bool pretty : { false, true }) {
        SCOPED_TRACE(pretty ? "pretty" : "compact");
        auto back = Json::parse(Json::write(doc, pretty));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, doc);
        // 3.0 must come back as a real though it is whole, so its written form has to stay
        // distinct from the integer 3.
        EXPECT_TRUE((*back)["whole real"].isReal());
        EXPECT_TRUE((*back)["big"].isInt());
        EXPECT_EQ((*back)["big"].int64Value(), 9007199254740993LL);
        // Keys come back in insertion order, not sorted.
        EXPECT_EQ(back->keys(), doc.keys());
    }
}

TEST(Json, WriterEscapesControlsKeepsUtf8AndTurnsDataAndRefsIntoText)
{
    EXPECT_EQ(Json::write(Value("a\x01\n\"\xc3\xa9")), "\"a\\u0001\\n\\\"\xc3\xa9\"");
    // Bytes are written as base64 text: 'h', 'i', '!', 0xff gives "aGkh/w==". Object pointers and
    // empty values both write as null.
    EXPECT_EQ(Json::write(Value(kit::Bytes { 'h', 'i', '!', 0xff })), "\"aGkh/w==\"");
    EXPECT_EQ(Json::write(Value::array().push(std::make_shared<kit::Object>()).push(Value())), "[null,null]");
    // Bytes that are not UTF-8 would make the document unreadable.
    EXPECT_EQ(Json::write(Value("a\xff")), "\"a\xef\xbf\xbd\"");
    // JSON has no form for infinity, so it is written as null.
    EXPECT_EQ(Json::write(Value(std::numeric_limits<double>::infinity())), "null");
    EXPECT_EQ(Json::write(Value::object().set("a", 1).set("b", Value::array().push(2)), true),
        "{\n  \"a\": 1,\n  \"b\": [\n    2\n  ]\n}");
}

TEST(Json, MalformedDocumentsAreRefusedWithTheirOffset)
{
    struct Case {
        const char* text;
        std::size_t offset;
    };
    // The offset is where reading stops. In "{\"a\" 1}" it is 5, where a colon was due; "01" stops
    // at 1 because a leading zero ends the number; "[1] x" stops at 4 on the trailing text. A
    // partial literal such as "tru" reports its start.
    const std::vector<Case> cases = {
        { "", 0 },
        { "   ", 3 },
        { "{", 1 },
        { "{\"a\" 1}", 5 },
        { "{\"a\":1,}", 7 },
        { "[1,]", 3 },
        { "[1 2]", 3 },
        { "{a:1}", 1 },
        { "'x'", 0 },
        { "01", 1 },
        { "1.", 2 },
        { ".5", 0 },
        { "-", 1 },
        { "1e", 2 },
        { "+1", 0 },
        { "tru", 0 },
        { "nul", 0 },
        { "\"abc", 4 },
        { "\"a\tb\"", 2 },
        { "\"\\x\"", 2 },
        { "\"\\u12g4\"", 3 },
        { "[1] x", 4 },
        { "NaN", 0 },
        { "1e400", 5 },
        { "{\"a\":1}}", 7 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        kit::JsonError error;
        EXPECT_FALSE(Json::parse(c.text, &error));
        EXPECT_FALSE(error.message.empty());
        EXPECT_EQ(error.offset, c.offset);
    }
}

TEST(Json, EscapesAndSurrogatesDecodeAndLoneSurrogatesBecomeReplacementCharacters)
{
    struct Case {
        const char* json;
        const char* text;
    };
    const std::vector<Case> cases = {
        { R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t" },
        { R"("\u00e9\u20AC")", "\xc3\xa9\xe2\x82\xac" },
        { R"("\ud83d\ude00")", "\xf0\x9f\x98\x80" },
        { R"("\ud83d")", "\xef\xbf\xbd" },
        { R"("\ude00x")", "\xef\xbf\xbdx" },
        { R"("\ud83d\u0041")", "\xef\xbf\xbd" "A" },
        { R"("\ud83d\ud83d\ude00")", "\xef\xbf\xbd\xf0\x9f\x98\x80" },
        { "\"a\xff" "b\"", "a\xef\xbf\xbd" "b" },
        { "\"\xed\xa0\x80\"", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto v = Json::parse(c.json);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->string(), c.text);
    }
    // Each stray byte takes three bytes to write, more than the text it
    // replaces; a long run of them, between plain text and escapes, still
    // reads whole.
    const std::string stray(1000, '\xff');
    auto run = Json::parse("\"<" + stray + "\\/" + stray + ">\"");
    ASSERT_TRUE(run);
    std::string replaced;
    for (int i = 0; i < 1000; ++i) {
        replaced += "\xef\xbf\xbd";
    }
    EXPECT_EQ(run->string(), "<" + replaced + "/" + replaced + ">");

    auto nul = Json::parse(R"("a\u0000b")");
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul->string(), std::string("a\0b", 3));
}

TEST(Json, NumbersReadAsIntegersUnlessTheyHaveAFractionExponentOrOverflow)
{
    EXPECT_TRUE(Json::parse("-0")->isInt());
    EXPECT_TRUE(Json::parse("12")->isInt());
    EXPECT_TRUE(Json::parse("1.0")->isReal());
    EXPECT_TRUE(Json::parse("1E2")->isReal());
    EXPECT_DOUBLE_EQ(Json::parse("-1.5e-3")->doubleValue(), -0.0015);
    // Twenty digits exceed the int64 maximum of about 9.22e18, so the number is read as a real
    // instead of failing.
    auto big = Json::parse("12345678901234567890");
    ASSERT_TRUE(big);
    EXPECT_TRUE(big->isReal());
    EXPECT_DOUBLE_EQ(big->doubleValue(), 12345678901234567890.0);
    // Underflow reads as 0, whereas the overflowing "1e400" above is refused.
    EXPECT_EQ(Json::parse("1e-400")->doubleValue(), 0.0);
}

TEST(Json, StringHookSeesEachStringsRoleAndEscapeEndsAndMayRewriteIt)
{
    struct Seen {
        std::string text;
        JsonStringRole role;
        std::vector<std::size_t> ends;
    };
    std::vector<Seen> seen;
    kit::JsonReadOptions options;
    // The hook receives the decoded text, its role and the byte offsets where each escape ended in
    // that text; it may rewrite the text in place.
    options.onString = [&](std::string& text, JsonStringRole role, const std::vector<std::size_t>& ends) {
        seen.push_back({ text, role, ends });
        if (text.rfind("|B64|", 0) == 0) {
            text = "decoded";
        }
    };
    auto v = Json::parse(R"({"k\u00e9y":"|B64|x","list":["a\nb\ud83d\ude00c"]})", nullptr, options);
    ASSERT_TRUE(v);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].role, JsonStringRole::Key);
    EXPECT_EQ(seen[0].ends, (std::vector<std::size_t> { 3 }));
    EXPECT_EQ(seen[1].role, JsonStringRole::MemberValue);
    EXPECT_TRUE(seen[1].ends.empty());
    EXPECT_EQ(seen[2].role, JsonStringRole::Key);
    EXPECT_EQ(seen[3].role, JsonStringRole::ArrayElement);
    EXPECT_EQ(seen[3].ends, (std::vector<std::size_t> { 2, 7 }));
    // The rewritten text is what lands in the parsed value.
    EXPECT_EQ((*v)["k\xc3\xa9y"].string(), "decoded");

    seen.clear();
    Json::parse(R"("top")", nullptr, options);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].role, JsonStringRole::TopLevel);
}

TEST(Json, OptionsLimitTheTopLevelAndTheNestingDepth)
{
    kit::JsonReadOptions containers;
    containers.containersOnlyAtTop = true;
    EXPECT_FALSE(Json::parse("\"text\"", nullptr, containers));
    EXPECT_FALSE(Json::parse("3", nullptr, containers));
    // Leading whitespace before a container is still accepted.
    EXPECT_TRUE(Json::parse(" []", nullptr, containers));

    kit::JsonReadOptions shallow;
    shallow.maxDepth = 3;
    EXPECT_TRUE(Json::parse("[[[1]]]", nullptr, shallow));
    // A depth of 3 admits three nested arrays; the fourth is refused.
    EXPECT_FALSE(Json::parse("[[[[1]]]]", nullptr, shallow));
    // The default depth keeps hostile nesting from exhausting the stack.
    EXPECT_FALSE(Json::parse(std::string(100000, '[') + std::string(100000, ']')));
}

TEST(Json, DuplicateKeysKeepTheLastValueAtTheFirstPosition)
{
    // The repeated "a" keeps its first slot in key order but takes the later value 3.
    auto v = Json::parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->keys(), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ((*v)["a"].intValue(), 3);

    // The same past the size where the reader switches to a hash index.
    std::string big = "{";
    for (int i = 0; i < 40; ++i) {
        big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    // Redefining k3 and k39 leaves 40 keys, with k3 still fourth.
    big += R"("k3":"again","k39":"last"})";
    auto many = Json::parse(big);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->size(), 40u);
    EXPECT_EQ(many->keys()[3], "k3");
    EXPECT_EQ((*many)["k3"].string(), "again");
    EXPECT_EQ((*many)["k39"].string(), "last");
    EXPECT_EQ((*many)["k20"].intValue(), 20);
}

TEST(Json, Base64DecodesPaddedUnpaddedAndWrappedTextAndRefusesGarbage)
{
    EXPECT_EQ(kit::base64Decode("aGkh/w=="), (kit::Bytes { 'h', 'i', '!', 0xff }));
    EXPECT_EQ(kit::base64Decode("aGkh/w"), (kit::Bytes { 'h', 'i', '!', 0xff }));
    EXPECT_EQ(kit::base64Decode("aGVs\r\nbG8="), (kit::Bytes { 'h', 'e', 'l', 'l', 'o' }));
    EXPECT_EQ(kit::base64Decode(""), kit::Bytes {});
    // Refused inputs: a character outside the alphabet, a single leftover character that cannot
    // make a byte, and data after padding.
    EXPECT_FALSE(kit::base64Decode("aGk*"));
    EXPECT_FALSE(kit::base64Decode("a"));
    EXPECT_FALSE(kit::base64Decode("aG==kh"));
    // Lengths 0 to 4 cover every remainder modulo 3, so each padding case is exercised.
    for (std::size_t n = 0; n < 5; ++n) {
        kit::Bytes bytes(n, 0xA5);
        EXPECT_EQ(kit::base64Decode(kit::base64Encode(bytes)), bytes);
    }
}
