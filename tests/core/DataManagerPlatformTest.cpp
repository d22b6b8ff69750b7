/*
 * Tests DataManager's platform detection, version comparison, plugin-version feature gating, post
 * addresses, post-count abbreviation, smiley replacement in HTML, MD5 digests and device naming.
 * Most are table-driven. Each Case row sets the hub's platform, version or device fields, checks
 * one answer and streams its input into the failure message. Static helpers are called on
 * DataManager directly under plain TEST, and the rest go through HubFixture's hub().
 */
#include "HubFixture.h"

#include "core/SmileyParser.h"

using cq::DataManager;

namespace {

using DataManagerPlatformTest = HubFixture;

TEST_F(DataManagerPlatformTest, PlatformTestsRecogniseEveryCodeExactly)
{
    // vb is the expected whichVB answer, -1 when the code is not a vb code.
    struct Case {
        const char* code;
        int vb;
        bool phpbb, xen, mybb, ipb;
    };
    // Only exact lowercase codes match. "vb41" gives 41, while "VB38", "vb" without digits and the
    // empty code match no platform.
    const Case cases[] = {
        { "vb36", 36, false, false, false, false },
        { "vb37", 37, false, false, false, false },
        { "vb38", 38, false, false, false, false },
        { "vb40", 40, false, false, false, false },
        { "vb41", 41, false, false, false, false },
        { "vb50", 50, false, false, false, false },
        { "phpbb30", -1, true, false, false, false },
        { "xen10", -1, false, true, false, false },
        { "mybb16", -1, false, false, true, false },
        { "ipb3", -1, false, false, false, true },
        { "VB38", -1, false, false, false, false },
        { "vb", -1, false, false, false, false },
        { "", -1, false, false, false, false },
    };
    for (const auto& c : cases) {
        hub().setForumPlatform(c.code);
        EXPECT_EQ(hub().whichVB(), c.vb) << c.code;
        EXPECT_EQ(hub().isVB(), c.vb != -1) << c.code;
        EXPECT_EQ(hub().isPHPBB(), c.phpbb) << c.code;
        EXPECT_EQ(hub().isXEN(), c.xen) << c.code;
        EXPECT_EQ(hub().isMYBB(), c.mybb) << c.code;
        EXPECT_EQ(hub().isIPB(), c.ipb) << c.code;
    }
}

TEST(VersionCompare, OrdersDottedVersionsIgnoringTrailingZeroParts)
{
    struct Case {
        std::optional<std::string> first, second;
        int expected;
    };
    const Case cases[] = {
        { "1.7.3", "1.7.3.0", 0 },
        { "1.2.0.0", "1.2", 0 },
        { "1.10", "1.9", 1 },
        { "2", "2.0.1", -1 },
        { "1.7.4", "1.7.3", 1 },
        { "1.7.3", "1.7.4", -1 },
        { "1.2.0.1", "1.2", 1 },
        { "2.0", "2", 0 },
        { std::nullopt, "1.0", 1 },
        { std::nullopt, std::nullopt, 1 },
        // A missing second version reads as "0" instead of crashing.
        { "1.0", std::nullopt, 1 },
        { "0", std::nullopt, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataManager::versionCompare(c.first, c.second), c.expected)
            << c.first.value_or("nil") << " vs " << c.second.value_or("nil");
}

TEST_F(DataManagerPlatformTest, FeatureGateComparesThePluginVersionOfTheForumsOwnPlatform)
{
    struct Case {
        const char* platform;
        std::optional<std::string> version;
        bool expected;
    };
    // Gate: vBulletin 1.7.3, phpBB 1.3.2, XenForo 1.1.3, MyBB 1.1.5, IP.Board 1.0.10.
    const Case cases[] = {
        { "vb38", "1.7.3", true },
        { "vb50", "1.8", true },
        { "vb40", "1.7.2", false },
        { "phpbb30", "1.3.2", true },
        { "phpbb30", "1.3.1", false },
        { "xen10", "1.1.3.0", true },
        { "xen10", "1.1", false },
        { "mybb16", "1.1.5", true },
        { "mybb16", "1.1.4", false },
        { "ipb3", "1.0.10", true },
        { "ipb3", "1.0.9", false },
        { "vb38", std::nullopt, false },
        { "phpbb30", std::nullopt, false },
        { "unknown", "9.9", false },
    };
    for (const auto& c : cases) {
        hub().setForumPlatform(c.platform);
        hub().setForumVersion(c.version);
        EXPECT_EQ(hub().featureSupported("1.7.3", "1.3.2", "1.1.3", "1.1.5", "1.0.10"), c.expected)
            << c.platform << " " << c.version.value_or("nil");
    }
    hub().setForumPlatform("xen10");
    hub().setForumVersion("5.0");
    // An absent minimum for the forum's own platform turns the feature off, even at version 5.0.
    EXPECT_FALSE(hub().featureSupported("1.0", "1.0", std::nullopt, "1.0", "1.0"));
}

TEST_F(DataManagerPlatformTest, PostAddressesFollowThePlatform)
{
    openForum(5, "http://forum.example");
    struct Case {
        const char* platform;
        std::string single;
        std::string withThread;
    };
    // With one argument only vb38, vb41 and phpbb30 build an address; vb50 and xen10 give "". With
    // a thread (7), only mybb16 and ipb3 build one from post 42 and thread 7.
    const Case cases[] = {
        { "vb38", "http://forum.example/showthread.php?p=42", "" },
        { "vb41", "http://forum.example/showthread.php?p=42", "" },
        { "vb50", "", "" },
        { "phpbb30", "http://forum.example/viewtopic.php?p=42", "" },
        { "xen10", "", "" },
        { "mybb16", "", "http://forum.example/showthread.php?tid=7&pid=42#pid42" },
        { "ipb3", "", "http://forum.example/index.php?/topic/7-/page__view__findpost__p__42" },
    };
    for (const auto& c : cases) {
        hub().setForumPlatform(c.platform);
        EXPECT_EQ(hub().generatePostURL(42), c.single) << c.platform;
        EXPECT_EQ(hub().generatePostURL(42, 7), c.withThread) << c.platform;
    }
}

TEST_F(DataManagerPlatformTest, PostAddressesNeedAnOpenForum)
{
    // No forum is open, so there is no base address and both forms answer "".
    hub().setForumPlatform("vb38");
    EXPECT_EQ(hub().generatePostURL(42), "");
    hub().setForumPlatform("mybb16");
    EXPECT_EQ(hub().generatePostURL(42, 7), "");
}

TEST(ParsePosts, AbbreviatesCountsAboveNineThousandNineHundredNinetyNine)
{
    // Counts up to 9999 are printed whole. Above that, thousands are kept and the rest dropped:
    // 123456 gives "123K+".
    EXPECT_EQ(DataManager::parsePosts(0), "0");
    EXPECT_EQ(DataManager::parsePosts(9999), "9999");
    EXPECT_EQ(DataManager::parsePosts(10000), "10K+");
    EXPECT_EQ(DataManager::parsePosts(123456), "123K+");
}

TEST(ParseSmilies, ReplacesCodesInTextOnly)
{
    auto img = [](const char* file) { return cq::SmileyParser::imageMarkup(file); };
    struct Case {
        std::string html;
        std::string expected;
    };
    // Codes are replaced only in text. Tags, attribute values, comments and character references
    // stay whole, so "&gt;:(" gives a frown, not the mad face. "(page 8)" in text loses "8)" to
    // the cool face, but not inside the title attribute.
    const Case cases[] = {
        { "hi :)", "hi " + img("smile.gif") },
        // The angry code is one mad face, not a ">" and a frown.
        { ">:(", img("mad.gif") },
        { ":-) and :drool:", img("smile.gif") + " and " + img("drool.gif") },
        { "8-)", img("cool.gif") },
        { ":'(", img("cry.gif") },
        // Markup stays whole.
        { "<br />:(", "<br />" + img("frown.gif") },
        { "<a href=\"mailto:paul\">x</a>", "<a href=\"mailto:paul\">x</a>" },
        { "<a title='(page 8)'>see (page 8)</a>", "<a title='(page 8)'>see (page " + img("cool.gif") + "</a>" },
        { "<img src=\"a:Pb.png\"/>", "<img src=\"a:Pb.png\"/>" },
        { "<!-- :) -->", "<!-- :) -->" },
        // Character references are never part of a code.
        { "&#39;)", "&#39;)" },
        { "&quot;)", "&quot;)" },
        { "&gt;:(", "&gt;" + img("frown.gif") },
        { "a &amp;:P", "a &amp;" + img("tongue.gif") },
        // A lone "<" or "&" is text.
        { "1 < 2 :)", "1 < 2 " + img("smile.gif") },
        { "a & b;)", "a & b" + img("wink.gif") },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataManager::parseSmilies(c.html), c.expected) << c.html;
}

TEST(ParseSmilies, InsertedImagesAreNotScannedAgain)
{
    // Running the parser on its own output changes nothing, because inserted images are markup the
    // scan skips.
    std::string once = DataManager::parseSmilies(":o :O :P");
    EXPECT_EQ(DataManager::parseSmilies(once), once);
}

TEST(Md5, AnswersUpperCaseHexOfTheUtf8Bytes)
{
    // Digests of known inputs, compared as uppercase hex; the last input is two non-ASCII bytes
    // hashed as they are.
    EXPECT_EQ(DataManager::md5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(DataManager::md5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(DataManager::md5("message digest"), "F96B697D7CB7938D525A2F31AAF161D0");
    EXPECT_EQ(DataManager::md5("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
        "57EDF4A22BE3C955AC49DA2E2107B67A");
    EXPECT_EQ(DataManager::md5("\xC3\xA9"), "66DDCD97CFDEABB2F6FB8A999B4BC76F");
}

TEST_F(DataManagerPlatformTest, PlatformStringNamesKnownMachines)
{
    struct Case {
        const char* model;
        const char* machine;
        const char* expected;
    };
    // Listed machine codes map to names, and "i386" gives "Simulator" whatever the model. For
    // "x86_64", the model "iPhone Simulator" is answered as the model, while the model "iPhone"
    // gets the machine string back.
    const Case cases[] = {
        { "iPhone", "iPhone3,1", "iPhone 4" },
        { "iPad", "iPad2,2", "iPad 2 (GSM)" },
        { "iPod touch", "iPod4,1", "iPod Touch 4G" },
        { "iPhone", "i386", "Simulator" },
        { "iPhone Simulator", "x86_64", "iPhone Simulator" },
        { "iPhone", "x86_64", "x86_64" },
    };
    for (const auto& c : cases) {
        // The device fields are shared state, overwritten by each row before the call.
        kit::Device::current().model = c.model;
        kit::Device::current().machine = c.machine;
        EXPECT_EQ(DataManager::getPlatformString(), c.expected) << c.machine;
    }
}

}
