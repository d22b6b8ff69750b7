/*
 * Tests two text helpers with table-driven parameterised suites. encodeURL percent-escapes an
 * address only when it holds a space, and stringByDecodingXMLEntities decodes named and numeric
 * character references. Each row's name becomes both its test name and its printed form. A last
 * test captures debug logging to check that undecodable references are reported with their text
 * shown as written.
 */
#include "core/StringDecode.h"

#include "kit/base/Log.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct TextCase {
    const char* name;
    std::string text;
    std::string expected;
};

// Prints only the row's name, so a failure names the case instead of dumping the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

// The row names become test names, so they must be unique and made only of letters, digits and
// underscores.
std::string caseName(const testing::TestParamInfo<TextCase>& info)
{
    return info.param.name;
}

class EncodeURL : public testing::TestWithParam<TextCase> { };

TEST_P(EncodeURL, EscapesOnlyAddressesWithASpace)
{
    EXPECT_EQ(cq::encodeURL(GetParam().text), GetParam().expected);
}

// Every row holds a space, the only thing that makes encodeURL escape. The last two rows show that
// an escape such as %20 that is already written stays as it is, while a lone % becomes %25.
const TextCase encodeCases[] = {
    { "SpaceInTheFileNameBecomesPercent20", "http://forum.example/pics/my photo.jpg",
        "http://forum.example/pics/my%20photo.jpg" },
    { "DelimitersOfQueryAndFragmentStay", "http://f.example/a b.php?x=1&y=[2]#top",
        "http://f.example/a%20b.php?x=1&y=[2]#top" },
    { "NonAsciiIsEscapedAsUtf8", "http://f.example/caf\xC3\xA9 au lait.png",
        "http://f.example/caf%C3%A9%20au%20lait.png" },
    { "CharactersNotLegalInAUrlAreEscaped", "http://f.example/\"a\" <b>{c}|d\\e^f`.gif",
        "http://f.example/%22a%22%20%3Cb%3E%7Bc%7D%7Cd%5Ce%5Ef%60.gif" },
    { "WrittenEscapeIsNotEscapedTwice", "http://f.example/a%20b c.jpg", "http://f.example/a%20b%20c.jpg" },
    { "LonePercentIsEscaped", "http://f.example/100% done.jpg", "http://f.example/100%25%20done.jpg" },
};

INSTANTIATE_TEST_SUITE_P(Addresses, EncodeURL, testing::ValuesIn(encodeCases), caseName);

// Without a space the address comes back unchanged, even with the non-ASCII letter and the quotes
// that the rows above escape.
TEST(EncodeURLWithoutSpace, ReturnsTheTextUnchangedEvenWhenItHoldsOtherIllegalCharacters)
{
    const std::string address = "http://forum.example/pics/caf\xC3\xA9\"1\".jpg";
    EXPECT_EQ(cq::encodeURL(address), address);
}

class DecodeXMLEntities : public testing::TestWithParam<TextCase> { };

TEST_P(DecodeXMLEntities, DecodesTheEntitiesAndKeepsTheRest)
{
    EXPECT_EQ(cq::stringByDecodingXMLEntities(GetParam().text), GetParam().expected);
}

// In "&#12abc;" the digits stop at 'a', so code 12 becomes the single character 0x0C and "abc;"
// follows as plain text.
const TextCase decodeCases[] = {
    { "TextWithoutAmpersandStaysAsItIs", "  plain\ttext \n", "  plain\ttext \n" },
    { "SpacesAroundAnEntityStay", "Tom &amp; Jerry", "Tom & Jerry" },
    { "TheFiveNamedEntities", "&lt;a href=&quot;x&quot;&gt;it&apos;s&lt;/a&gt;", "<a href=\"x\">it's</a>" },
    { "NamedEntitiesAreCaseSensitive", "&AMP;", "&AMP;" },
    { "UnknownNamedEntityStaysAsWritten", "a&nbsp;b &copy;", "a&nbsp;b &copy;" },
    { "DecimalAndHexReferences", "&#65;&#x42;&#X43;&#x6a;", "ABCj" },
    { "SemicolonAfterTheDigitsIsOptional", "&#65B &#x41 x", "AB A x" },
    { "ReferenceToANonAsciiCharacterIsUtf8", "caf&#233; &#x20AC;", "caf\xC3\xA9 \xE2\x82\xAC" },
    { "ReferenceOutsideTheBasicPlaneKeepsItsCharacter", "&#x1F600;&#128512;", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80" },
    { "SurrogatePairWrittenAsTwoReferencesIsOneCharacter", "&#xD83D;&#xDE00;!", "\xF0\x9F\x98\x80!" },
    { "LoneSurrogateBecomesTheReplacementCharacter", "&#xD83D;x&#56832;", "\xEF\xBF\xBDx\xEF\xBF\xBD" },
    { "NulAndCodesPastTheLastCharacterAreReplaced", "&#0;&#x110000;&#99999999999999999999;",
        "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
    { "ReferenceWithoutDigitsStaysAsWritten", "&#abc; &#x; &#xZ1;", "&#abc; &#x; &#xZ1;" },
    { "DigitsEndAtTheFirstOtherCharacter", "&#12abc;", "\x0C" "abc;" },
    { "BareAmpersandStays", "AT&T & co &", "AT&T & co &" },
    { "BareAmpersandDoesNotHideTheEntitiesAfterIt", "fish & chips &amp; peas &#x21;", "fish & chips & peas !" },
    { "FailedReferenceDoesNotHideTheEntitiesAfterIt", "&#no &lt;3", "&#no <3" },
    { "DecodedAmpersandIsNotDecodedAgain", "&amp;lt;", "&lt;" },
};

INSTANTIATE_TEST_SUITE_P(Texts, DecodeXMLEntities, testing::ValuesIn(decodeCases), caseName);

TEST(DecodeXMLEntitiesLog, NamesWhatItCouldNotDecodeWithoutReadingItAsAFormat)
{
    std::string lines;
    // Saves the debug flag so that it can be put back for the tests that run later.
    const bool wasDebug = kit::Log::debugEnabled();
    kit::Log::setDebug(true);
    kit::Log::captureTo(&lines);
    const std::string decoded = cq::stringByDecodingXMLEntities("&#x%n; &bogus%@;");
    // Stops the capture before the checks, so later logging cannot land in this test's string.
    kit::Log::captureTo(nullptr);
    kit::Log::setDebug(wasDebug);

    EXPECT_EQ(decoded, "&#x%n; &bogus%@;");
    // %n and %@ appear in the log as written, which shows the input was not read as a format
    // string.
    EXPECT_NE(lines.find("Expected numeric character entity but got &#x%n;"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Unsupported XML character entity &bogus%@"), std::string::npos) << lines;
}

}
