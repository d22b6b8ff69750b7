/*
 * Checks MarkupStripper::strip against a table of markup inputs and the exact plain text each must
 * give, as one parameterized test per row.
 */
#include "kit/ui/MarkupStripper.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StripCase {
    const char* name;
    const char* markup;
    const char* text;
};

// gtest calls PrintTo when it reports a failing parameter, so a failure names the case instead of
// dumping the struct's bytes.
void PrintTo(const StripCase& c, std::ostream* os) { *os << c.name; }

class MarkupStripping : public testing::TestWithParam<StripCase> { };

// Rows cover tags, comments, stray less-than signs and entities, and each row's text is the exact
// expected output, with decoded characters written as UTF-8 bytes.
const StripCase stripCases[] = {
    { "PlainTextStays", "http://x/a b.jpg", "http://x/a b.jpg" },
    { "TagsGo", "<a href=\"x\"><b>Bold</b> move</a><br/>", "Bold move" },
    { "CommentsGo", "a<!-- <b>hidden</b> -->b", "ab" },
    { "AnUnclosedCommentRunsToTheEnd", "a<!-- b", "a" },
    { "ALessThanThatOpensNoTagStays", "1 < 2 and 3 <4", "1 < 2 and 3 <4" },
    { "ATagNeverClosedStaysAsText", "a <b never", "a <b never" },
    { "NamedEntitiesAreDecoded", "x?a=1&amp;b=2 &lt;&gt; &quot;&apos; &nbsp;", "x?a=1&b=2 <> \"' \xC2\xA0" },
    { "NumericEntitiesAreDecoded", "&#65;&#x42;&#X43;&#233;&#x1F600;", "ABC\xC3\xA9\xF0\x9F\x98\x80" },
    { "ANumericEntityMayLackItsSemicolon", "&#65B", "AB" },
    { "NumbersNamingNoCharacterBecomeReplacements", "&#0;&#xD800;&#x110000;&#99999999999999999999;",
        "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
    { "UnknownOrUnfinishedEntitiesStayAsWritten", "&bogus; &amp &# &#x; & x", "&bogus; &amp &# &#x; & x" },
    { "DecodedTextIsNotReadAgain", "&lt;b&gt;not a tag&amp;amp;", "<b>not a tag&amp;" },
};

TEST_P(MarkupStripping, LeavesPlainText)
{
    EXPECT_EQ(kit::MarkupStripper::strip(GetParam().markup), GetParam().text);
}

// The generator turns each row's name into the test's suffix, so every name must be unique and
// made only of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Markup, MarkupStripping, testing::ValuesIn(stripCases),
    [](const testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

}
