/*
 * Checks LKWebController, the screen that shows web addresses no route claims: its loading,
 * toolbar and title, the links it follows, and its share sheet. WebScreenFixture supplies the
 * navigator, the window and an application whose opened URLs and pasteboard the tests read.
 * openPage opens an address and returns the top screen as a web controller. The share cases are
 * parameterised by whether branding hides Copy Link and by which button is pressed. Tablet tests
 * cover pop-over anchoring and what happens to a sheet dismissed from outside or left behind by a
 * screen that has gone.
 */
#include "WebScreenFixture.h"

#include "core/LKWebController.h"
#include "kit/base/Device.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cq::LKWebController;

class WebPageTest : public cqtest::WebScreenFixture {
protected:
    std::shared_ptr<LKWebController> openPage(const std::string& url)
    {
        open(url);
        // Null when the top screen is not a web controller, which each test asserts before use.
        return topScreen<LKWebController>();
    }

    // The action sheet currently on top of the window, or null when none shows.
    std::shared_ptr<kit::ActionSheet> sheet() { return window().topActionSheet(); }
};

TEST_F(WebPageTest, EveryWebAddressNoRouteClaimsOpensInTheBrowserWithItsWholeAddress)
{
    // The whole address, including query, escapes and fragment, must reach the web view unchanged.
    for (const char* url : { "https://example.com/a/b?x=1&y=%20z#top", "http://example.org" }) {
        SCOPED_TRACE(url);
        auto page = openPage(url);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->webView()->requestURL(), url);
        EXPECT_EQ(page->webView()->loadCount(), 1);
        EXPECT_TRUE(page->hidesBottomBarWhenPushed());
        // Two controllers, the base screen and the pushed page; pressBack pops the page before the
        // next address.
        EXPECT_EQ(page->navigationController()->viewControllers().size(), 2u);
        pressBack();
    }
    // A tab made from a web address gets its page too.
    auto tabs = std::make_shared<kit::TabBarController>();
    // Each tab becomes a navigation controller whose root is the screen its address maps to.
    navigator().setTabURLs(*tabs, { "https://example.com/tab" });
    auto tab = std::dynamic_pointer_cast<kit::NavigationController>(tabs->viewControllers().at(0));
    ASSERT_NE(tab, nullptr);
    auto tabPage = std::dynamic_pointer_cast<LKWebController>(tab->rootViewController());
    ASSERT_NE(tabPage, nullptr);
    EXPECT_EQ(tabPage->webView()->requestURL(), "https://example.com/tab");
}

TEST_F(WebPageTest, TheToolbarFollowsTheLoadAndTheHistory)
{
    auto page = openPage("https://example.com/one");
    ASSERT_NE(page, nullptr);
    auto items = [&] { return page->toolbar()->items(); };
    // Toolbar slot 4 holds stop while loading and refresh otherwise; the test reads that slot
    // after each change of state.
    EXPECT_EQ(items().at(4), page->stopButton()) << "a loading page offers stop";
    EXPECT_EQ(page->title(), "Loading...");
    EXPECT_FALSE(page->backButton()->isEnabled());

    page->webView()->finishLoad();
    EXPECT_EQ(items().at(4), page->refreshButton());
    EXPECT_EQ(page->title(), "example.com") << "a page without a title goes by its host";

    ASSERT_TRUE(page->webView()->tapLink("https://example.com/two"));
    // Stopping the second load puts refresh back in the slot, and back is enabled because the
    // first page is in the history.
    EXPECT_TRUE(page->stopButton()->sendAction());
    EXPECT_FALSE(page->webView()->isLoading());
    EXPECT_EQ(items().at(4), page->refreshButton());
    EXPECT_TRUE(page->backButton()->isEnabled());
    EXPECT_FALSE(page->forwardButton()->isEnabled());

    EXPECT_TRUE(page->backButton()->sendAction());
    EXPECT_EQ(page->webView()->requestURL(), "https://example.com/one");
    // Even a failed load after going back swaps refresh in and keeps forward enabled; refresh then
    // reloads the same address.
    page->webView()->failLoad("offline");
    EXPECT_EQ(items().at(4), page->refreshButton());
    EXPECT_TRUE(page->forwardButton()->isEnabled());
    EXPECT_TRUE(page->refreshButton()->sendAction());
    EXPECT_EQ(page->webView()->requestURL(), "https://example.com/one");
    EXPECT_TRUE(page->webView()->isLoading());
}

TEST_F(WebPageTest, LinksInAPageLoadOnlyWebPagesAndHandTheRestToTheNavigatorAsContent)
{
    auto page = openPage("https://example.com/");
    ASSERT_NE(page, nullptr);
    page->webView()->finishLoad();
    navigator().map("lk://profile", [](const std::string&, const kit::Value&) { return std::make_shared<cqtest::BaseScreen>(); });

    struct Case {
        const char* link;
        bool systemOpens;
    };
    // None of these links moves the page. The javascript, file and data links are dropped, and a
    // route not allowed from content is not opened. Only mailto is handed to the system, which
    // shows as one more entry in openedURLs.
    const Case cases[] = {
        { "javascript:alert(document.cookie)", false },
        { "file:///etc/passwd", false },
        { "data:text/html,<script>x</script>", false },
        { "lk://profile", false }, // not a route content may open
        { "mailto:someone@example.com", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const auto opened = application().openedURLs().size();
        EXPECT_FALSE(page->webView()->tapLink(c.link));
        // Both the web view's request and the controller's URL stay on the first page.
        EXPECT_EQ(page->webView()->requestURL(), "https://example.com/");
        EXPECT_EQ(page->URL(), "https://example.com/");
        EXPECT_EQ(application().openedURLs().size(), opened + (c.systemOpens ? 1 : 0));
        EXPECT_EQ(visibleScreen(), page);
    }
    // Nor does code load them.
    EXPECT_FALSE(page->webView()->loadRequest("javascript:void(0)"));
}

struct ShareCase {
    const char* name;
    bool hideCopyLink;
    const char* press;
    std::vector<std::string> buttons;
    const char* pasteboard;
    std::vector<std::string> opened;
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

class ShareSheet : public WebPageTest, public testing::WithParamInterface<ShareCase> { };

// Copy Link puts the page's address on the pasteboard and Open in Browser hands it to the system.
// With hideCopyLink the sheet offers only Open in Browser and Cancel, and Cancel changes nothing.
const ShareCase shareCases[] = {
    { "CopyLinkCopiesTheAddress", false, "Copy Link", { "Open in Browser", "Copy Link", "Cancel" }, "https://example.com/p?q=1", {} },
    { "OpenInBrowserOpensTheSystemBrowser", false, "Open in Browser", { "Open in Browser", "Copy Link", "Cancel" }, "",
        { "https://example.com/p?q=1" } },
    { "CancelDoesNothing", false, "Cancel", { "Open in Browser", "Copy Link", "Cancel" }, "", {} },
    { "HiddenCopyLinkLeavesOpenAndCancel", true, "Cancel", { "Open in Browser", "Cancel" }, "", {} },
    { "HiddenCopyLinkStillOpens", true, "Open in Browser", { "Open in Browser", "Cancel" }, "", { "https://example.com/p?q=1" } },
};

TEST_P(ShareSheet, OffersTheActionsTheBrandingAllows)
{
    const ShareCase& c = GetParam();
    // The branding switch is set before the page opens; the sheet built on the action tap must
    // reflect it.
    navigator().setHideCopyLink(c.hideCopyLink);
    auto page = openPage("https://example.com/p?q=1");
    ASSERT_NE(page, nullptr);
    page->webView()->finishLoad();

    ASSERT_TRUE(page->actionButton()->sendAction());
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->title(), "");
    EXPECT_EQ(sheet()->buttonTitles(), c.buttons);
    // Cancel is both listed and reported as the cancel index, whichever buttons precede it.
    EXPECT_EQ(sheet()->buttonTitleAtIndex(sheet()->cancelButtonIndex()), "Cancel");
    EXPECT_EQ(sheet()->anchor(), kit::ActionSheet::Anchor::View) << "the phone shows it in the browser's view";
    EXPECT_EQ(sheet()->anchorView(), page->view());

    ASSERT_TRUE(pressSheetButton(c.press));
    EXPECT_EQ(application().pasteboardString(), c.pasteboard);
    EXPECT_EQ(application().openedURLs(), c.opened);
    // After any press the sheet is gone and the controller no longer holds it.
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(page->actionSheet(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Browser, ShareSheet, testing::ValuesIn(shareCases),
    [](const testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

TEST_F(WebPageTest, TheSheetSharesThePageBeingLoadedBeforeTheOneShown)
{
    auto page = openPage("https://example.com/first");
    ASSERT_NE(page, nullptr);
    page->webView()->finishLoad();
    ASSERT_TRUE(page->webView()->tapLink("https://example.com/second"));
    ASSERT_TRUE(page->actionButton()->sendAction());
    ASSERT_TRUE(pressSheetButton("Copy Link"));
    // The address shared is the one being loaded, "second", not the finished "first".
    EXPECT_EQ(application().pasteboardString(), "https://example.com/second");
}

TEST_F(WebPageTest, OnTheTabletTheActionButtonClosesTheSheetItShowsWithoutActing)
{
    kit::Device::current().idiom = kit::Idiom::Tablet;
    auto page = openPage("https://example.com/");
    ASSERT_NE(page, nullptr);
    application().setPasteboardString("kept");

    ASSERT_TRUE(page->actionButton()->sendAction());
    auto first = sheet();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->anchor(), kit::ActionSheet::Anchor::BarButtonItem);
    EXPECT_EQ(first->anchorItem(), page->actionButton());

    // A second tap while the sheet is up closes it with no button index recorded, so neither the
    // pasteboard nor the opened URLs change.
    ASSERT_TRUE(page->actionButton()->sendAction());
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(page->actionSheet(), nullptr);
    EXPECT_EQ(first->dismissedButtonIndex(), std::nullopt) << "closing is not a press";
    EXPECT_EQ(application().pasteboardString(), "kept");
    EXPECT_TRUE(application().openedURLs().empty());

    // The next tap shows a fresh sheet.
    ASSERT_TRUE(page->actionButton()->sendAction());
    ASSERT_NE(sheet(), nullptr);
    // A new sheet object is shown, not the closed one again.
    EXPECT_NE(sheet(), first);
    EXPECT_TRUE(sheet()->isVisible());
}

TEST_F(WebPageTest, ASheetDismissedFromOutsideIsReleasedAndOneLeftByAGoneScreenCloses)
{
    kit::Device::current().idiom = kit::Idiom::Tablet;
    auto page = openPage("https://example.com/");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->actionButton()->sendAction());
    sheet()->dismiss(); // a tap outside the pop-over
    // Dismissal from outside must also clear the controller's own reference to the sheet.
    EXPECT_EQ(page->actionSheet(), nullptr);

    ASSERT_TRUE(page->actionButton()->sendAction());
    // With the test's reference dropped and the screen popped while its sheet is up, the
    // controller must be freed and its sheet must close rather than outlive the page.
    std::weak_ptr<LKWebController> gone = page;
    page.reset();
    pressBack();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(sheet(), nullptr) << "no sheet offers the page of a screen that is gone";
}

TEST_F(WebPageTest, WithoutAWebAddressTheSheetHasNothingToShare)
{
    // Built directly with an empty address and shown modally, without going through a route.
    auto page = LKWebController::initWithNavigatorURL("", {});
    window().rootViewController()->presentModalViewController(kit::NavigationController::withRoot(page), false);
    EXPECT_EQ(page->URL(), "");
    // With no address there is nothing to refresh, and Open in Browser opens nothing.
    EXPECT_FALSE(page->refreshButton()->isEnabled());
    ASSERT_TRUE(page->actionButton()->sendAction());
    ASSERT_TRUE(pressSheetButton("Open in Browser"));
    EXPECT_TRUE(application().openedURLs().empty());

    // Nor does a page made from text.
    ASSERT_TRUE(page->webView()->loadHTMLString("<p>hi</p>", ""));
    // HTML loaded from a string reports "about:blank", which Copy Link leaves off the pasteboard.
    EXPECT_EQ(page->URL(), "about:blank");
    ASSERT_TRUE(page->actionButton()->sendAction());
    ASSERT_TRUE(pressSheetButton("Copy Link"));
    EXPECT_EQ(application().pasteboardString(), "");
}

}
