#include "ForumScreenFixture.h"

#include "core/HelpViewController.h"
#include "kit/base/Bundle.h"
#include "kit/base/Device.h"
#include "kit/base/Json.h"
#include "kit/ui/StyleSheet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cq::HelpViewController;

// Fills "{central}", "{bs}" and "{bv}" with this build's values.
std::string expand(std::string text)
{
    const auto& bundle = kit::Bundle::main();
    for (const auto& [mark, value] : { std::pair<std::string, std::string> { "{central}", cq::BuildSettings::current().centralURL },
             { "{bs}", bundle.shortVersion() }, { "{bv}", bundle.bundleVersion() } }) {
        // The search restarts from the beginning after each replacement, so every occurrence of a
        // mark is filled, not only the first.
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

class HelpScreenTest : public cqtest::ForumScreenFixture {
protected:
    void SetUp() override
    {
        ForumScreenFixture::SetUp();
        mapStandardRoutes({ "lk://help" });
    }
};

struct AddressCase {
    const char* name;
    bool branded;
    const char* options; // JSON
    const char* locale;
    const char* address;
};

// Lets gtest print a case by its name in failure messages and test names instead of dumping the
// struct's bytes.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class HelpAddress : public HelpScreenTest, public testing::WithParamInterface<AddressCase> { };

// In these expectations an unbranded build sends b=0 whatever forum ID the options hold. The ID
// may arrive as a JSON string or number. Query values are percent-escaped, e.g. "12&b=9 #x"
// becomes "12%26b%3D9%20%23x". A non-empty CQ_HELP_URL is used exactly as given, while an empty
// one falls back to the central page.
const AddressCase addressCases[] = {
    { "Branded", true, R"({"CQ_BRANDED_FORUM_ID":"1234"})", "en_US", "{central}/help/?b=1234&bs={bs}&bv={bv}&l=en_US" },
    { "BrandedIdAsANumber", true, R"({"CQ_BRANDED_FORUM_ID":1234})", "de_DE", "{central}/help/?b=1234&bs={bs}&bv={bv}&l=de_DE" },
    { "MultiForumSendsZero", false, R"({"CQ_BRANDED_FORUM_ID":"1234"})", "fr_FR", "{central}/help/?b=0&bs={bs}&bv={bv}&l=fr_FR" },
    { "ValuesAreEscaped", true, R"({"CQ_BRANDED_FORUM_ID":"12&b=9 #x"})", "sr_RS@script=latn&x",
        "{central}/help/?b=12%26b%3D9%20%23x&bs={bs}&bv={bv}&l=sr_RS%40script%3Dlatn%26x" },
    { "TheEditionsOwnAddressStandsAsItIs", true,
        R"({"CQ_BRANDED_FORUM_ID":"1234","CQ_HELP_URL":"https://help.example.com/faq/?app=1&x=a b"})", "en_US",
        "https://help.example.com/faq/?app=1&x=a b" },
    { "AnEmptyOwnAddressFallsBackToTheCentralPage", false, R"({"CQ_HELP_URL":""})", "en_US",
        "{central}/help/?b=0&bs={bs}&bv={bv}&l=en_US" },
};

TEST_P(HelpAddress, LoadsTheHelpPage)
{
    const AddressCase& c = GetParam();
    // cqIsBranded is process-wide state, so it is set before either address is built.
    cq::cqIsBranded = c.branded ? 1 : 0;
    hub().setOptions(*kit::Json::parse(c.options));
    kit::Device::current().localeIdentifier = c.locale;

    // The static address and the one the loaded screen requested must agree, so the screen cannot
    // build its URL some other way.
    EXPECT_EQ(HelpViewController::helpAddress(), expand(c.address));
    open("lk://help");
    auto help = topScreen<HelpViewController>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->webView()->requestURL(), expand(c.address));
}

INSTANTIATE_TEST_SUITE_P(Editions, HelpAddress, testing::ValuesIn(addressCases),
    [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST_F(HelpScreenTest, ReloadsAtEveryAppearanceAndHidesTheBarMeanwhile)
{
    open("lk://help");
    auto help = topScreen<HelpViewController>();
    ASSERT_NE(help, nullptr);
    auto nav = help->navigationController();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(help->title(), "Help");
    EXPECT_EQ(help->navigationItem().title(), "Help");
    EXPECT_EQ(help->tabBarItem()->image(), "tabHelp.png");
    EXPECT_EQ(help->webView()->loadCount(), 1);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_EQ(help->webView()->frame(), help->view()->bounds());

    // The locale changes while another screen is on top.
    kit::Device::current().localeIdentifier = "nl_NL";
    // Pushing another screen shows the navigation bar again with the style sheet's tint; popping
    // it makes the help screen appear a second time.
    open("lk://base");
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(nav->tintColor(), kit::StyleSheet::global()->navigationBarTintColor());
    nav->popViewController(false);

    // The reappearance causes a second load whose address picks up the new locale "nl_NL"; with no
    // hub options set in this test, b comes out empty.
    EXPECT_EQ(help->webView()->loadCount(), 2);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_EQ(help->webView()->requestURL(), expand("{central}/help/?b=&bs={bs}&bv={bv}&l=nl_NL"));
}

}
