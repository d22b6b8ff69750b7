/*
 * Maps kPattern to GenericWebViewController::initWithNavigatorURL and checks how the query
 * configures the page: which address is loaded on phone or tablet, the tab title with underscores
 * turned to spaces, the tab image, the view tag and the hidden navigation bar. It also checks that
 * a page inside a tab loads only when first shown and keeps its title through later loads. A
 * non-web address must load nothing. openWeb appends a query to kPattern and returns the page
 * found as the top screen.
 */
#include "WebScreenFixture.h"

#include "core/GenericWebViewController.h"
#include "kit/base/Device.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cq::GenericWebViewController;

constexpr const char* kPattern = "lk://web";

class GenericWebTest : public cqtest::WebScreenFixture {
protected:
    void SetUp() override
    {
        WebScreenFixture::SetUp();
        // Mapped in SetUp so each test reaches the controller only through the navigator, just as
        // a tab URL would.
        navigator().map(kPattern, [](const std::string& url, const kit::Value& query) {
            return GenericWebViewController::initWithNavigatorURL(url, query);
        });
    }

    std::shared_ptr<GenericWebViewController> openWeb(const std::string& query)
    {
        open(std::string(kPattern) + "?" + query);
        return topScreen<GenericWebViewController>();
    }
};

struct QueryCase {
    const char* name;
    bool tablet;
    const char* query;
    // Expected request after percent-decoding url, or ipadurl on a tablet.
    const char* loads;
    const char* title;
    const char* image;
    int tag;
    // Any hidenavbar key hides the bar, even with value 0 or with no value at all.
    bool hidesBar;
};

// Lets gtest print a failing parameter by its name.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class GenericWebQuery : public GenericWebTest, public testing::WithParamInterface<QueryCase> { };

// Title Latest_News_Today is expected as "Latest News Today". The phone ignores ipadurl. The
// tablet prefers ipadurl and falls back to url when ipadurl is absent. A missing key gives an
// empty title or image and tag 0.
const QueryCase queryCases[] = {
    { "EveryKey", false, "url=https%3A%2F%2Fexample.com%2Fnews%3Fa%3D1&title=Latest_News_Today&image=tabNews.png&hidenavbar=0&tag=12",
        "https://example.com/news?a=1", "Latest News Today", "tabNews.png", 12, true },
    { "ThePhoneIgnoresTheTabletAddress", false, "url=https%3A%2F%2Fexample.com%2Fm&ipadurl=https%3A%2F%2Fexample.com%2Fpad&title=News",
        "https://example.com/m", "News", "", 0, false },
    { "TheTabletPrefersItsAddress", true, "url=https%3A%2F%2Fexample.com%2Fm&ipadurl=https%3A%2F%2Fexample.com%2Fpad",
        "https://example.com/pad", "", "", 0, false },
    { "TheTabletFallsBackToTheAddress", true, "url=https%3A%2F%2Fexample.com%2Fm&hidenavbar", "https://example.com/m", "", "", 0,
        true },
};

TEST_P(GenericWebQuery, IsConfiguredByItsQuery)
{
    const QueryCase& c = GetParam();
    // Set before openWeb, since the checks follow straight after the open.
    if (c.tablet) {
        kit::Device::current().idiom = kit::Idiom::Tablet;
    }
    auto page = openWeb(c.query);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->webView()->requestURL(), c.loads);
    EXPECT_EQ(page->tabTitle(), c.title);
    EXPECT_EQ(page->title(), c.title);
    EXPECT_EQ(page->tabBarItem()->image(), c.image);
    EXPECT_EQ(page->view()->tag(), c.tag);
    EXPECT_EQ(page->hideNavBar(), c.hidesBar);
    EXPECT_EQ(page->navigationController()->isNavigationBarHidden(), c.hidesBar);
    if (c.hidesBar) {
        // The bar is expected to be hidden without animation, so it is already hidden when the
        // page first appears.
        EXPECT_FALSE(page->navigationController()->lastBarChangeAnimated());
    }
    // A page used as a tab must not hide the tab bar when pushed.
    EXPECT_FALSE(page->hidesBottomBarWhenPushed()) << "a tab keeps its bar";
}

INSTANTIATE_TEST_SUITE_P(WebQueries, GenericWebQuery, testing::ValuesIn(queryCases),
    [](const testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

TEST_F(GenericWebTest, LoadsOnFirstShowingOnlyAndKeepsItsTitleThroughLoads)
{
    auto tabs = std::make_shared<kit::TabBarController>();
    // setTabURLs builds both tabs from URLs, so the page is created, with its tab title already
    // set, before it is ever shown.
    navigator().setTabURLs(*tabs, { "lk://base", std::string(kPattern) + "?url=https%3A%2F%2Fexample.com%2F&title=Our_Site" });
    auto tab = std::dynamic_pointer_cast<kit::NavigationController>(tabs->viewControllers().at(1));
    ASSERT_NE(tab, nullptr);
    auto page = std::dynamic_pointer_cast<GenericWebViewController>(tab->rootViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tabBarItem()->title(), "Our Site");
    window().setRootViewController(tabs);
    EXPECT_FALSE(page->loaded()) << "a tab not yet shown loads nothing";
    // The load count is read only if the view exists, and counts as zero otherwise.
    EXPECT_EQ(page->isViewLoaded() ? page->webView()->loadCount() : 0, 0);

    tabs->setSelectedIndex(1);
    EXPECT_TRUE(page->loaded());
    EXPECT_EQ(page->webView()->loadCount(), 1);
    EXPECT_EQ(page->title(), "Our Site") << "not the browser's loading title";
    page->webView()->finishLoad();
    EXPECT_EQ(page->title(), "Our Site") << "not the page's own title";
    EXPECT_EQ(page->tabBarItem()->title(), "Our Site");

    ASSERT_TRUE(page->webView()->tapLink("https://example.com/deeper"));
    page->webView()->finishLoad();
    tabs->setSelectedIndex(0);
    tabs->setSelectedIndex(1);
    // The link tap is the second load, so the count of 2 shows that reselecting the tab started no
    // third load.
    EXPECT_EQ(page->webView()->loadCount(), 2) << "returning does not reload";
    EXPECT_EQ(page->webView()->requestURL(), "https://example.com/deeper");
    EXPECT_EQ(page->title(), "Our Site");
}

TEST_F(GenericWebTest, AnAddressThatIsNoWebPageLoadsNothing)
{
    // A javascript address counts as loaded yet issues no request and leaves URL empty.
    auto page = openWeb("url=javascript%3Aalert(1)&title=X");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->loaded());
    EXPECT_EQ(page->webView()->loadCount(), 0);
    EXPECT_EQ(page->URL(), "");
}

}
