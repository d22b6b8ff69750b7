/*
 * Drives the news section screen with scripted replies to get_cms_section and get_cms_sections. It
 * checks the fields each load posts, the paging row closing the list, the article links the
 * branding options produce, and the section picker as a phone sheet and as a tablet popover. It
 * also checks that a late load-more reply never lands on a list that replaced it. articlesReply
 * builds one page of JSON, and NewsScreenTest opens the screen through its standard route and
 * wraps the list's last row and the bar menu.
 */
#include "CommunityFixture.h"

#include "community/CQSectionPickerController.h"
#include "community/NewsSectionTableItem.h"
#include "community/NewsSectionTableItemCell.h"
#include "community/NewsSectionTableViewController.h"
#include "core/ButtonTableItem.h"
#include "core/Edition.h"
#include "core/ForumOpener.h"
#include "kit/base/Device.h"
#include "kit/ui/Popover.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::ButtonTableItem;
using cq::NewsSectionTableItem;
using cq::NewsSectionTableViewController;
using cqtest::FakeReply;

// "n" articles from id `first` on, of a section of `total`.
std::string articlesReply(int first, int n, int total, const std::string& extra = "")
{
    // Ids run from first to first + n - 1 and thread ids are 100 higher; articlesReply(11, 10, 25)
    // gives articles 11 to 20 with threads 111 to 120 of a section of 25.
    std::string articles;
    for (int i = first; i < first + n; ++i)
        articles += std::string(articles.empty() ? "" : ",") + R"({"articleid":)" + std::to_string(i) + R"(,"threadid":)"
            + std::to_string(100 + i) + R"(,"title":"Article )" + std::to_string(i)
            + R"(","preview":"Preview","pubdate":"Today"})";
    // extra is spliced in before total_articles, so a caller's text must end in a comma, as the
    // section_title one does.
    return R"({"success":true,"data":{)" + extra + R"("total_articles":)" + std::to_string(total) + R"(,"articles":[)"
        + articles + "]}}";
}

// The picker's rows follow this order, so row 1 is section 4 and row 2 is section 9, which the
// picker tests rely on.
const char* kSections = R"({"success":true,"data":{"sections":[
    {"sectionid":3,"title":"Harbour"},{"sectionid":4,"title":"Lighthouse"},{"sectionid":9,"title":"Pier"}]}})";

// The screen that opened the forum, in the multi-forum edition.
class OpenerStandIn : public kit::ViewController, public cq::ForumOpener {
public:
    // Counted so the exit test can see that the news screen handed its exit back to the screen
    // that opened the forum.
    void backPressed() override { ++backs; }
    int backs = 0;
};

class NewsScreenTest : public cqtest::CommunityFixture {
protected:
    void SetUp() override
    {
        CommunityFixture::SetUp();
        signIn();
        // Only the news route is mapped, so any other URL the screen opens finds no screen.
        mapStandardRoutes({ "lk://newsSection/(initWithSectionID:)" });
    }

    // The default URL passes -1, which the screen swaps for the default section when one is set;
    // the result is null if the news screen is not on top.
    std::shared_ptr<NewsSectionTableViewController> openNews(const std::string& url = "lk://newsSection/-1")
    {
        open(url);
        runUntilIdle();
        return topScreen<NewsSectionTableViewController>();
    }

    // The button of the list's last row, scrolled into view.
    bool pressLastRowButton(const std::string& title)
    {
        // Returns false on a missing or empty table so a caller's ASSERT fails instead of
        // scrolling to row -1.
        auto table = visibleTable();
        if (!table || table->numberOfRowsInSection(0) == 0)
            return false;
        table->scrollToRowAtIndexPath({ 0, table->numberOfRowsInSection(0) - 1 }, kit::TableViewScrollPosition::Bottom, false);
        return pressButton(title);
    }

    std::shared_ptr<ButtonTableItem> lastRow()
    {
        auto table = visibleTable();
        const int rows = table ? table->numberOfRowsInSection(0) : 0;
        // Null when there is no table or no row, so the tests' ASSERT_TRUE(lastRow()) guards the
        // caption checks after it.
        return rows ? itemAt<ButtonTableItem>(0, rows - 1) : nullptr;
    }

    // Opens the menu and asks for the sections.
    void openSections()
    {
        // Scripted before the menu is used, so the request that choosing Sections sends finds its
        // answer.
        transport().replyToCommand("get_cms_sections", FakeReply::json(kSections));
        ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
        ASSERT_TRUE(pressSheetButton("Sections"));
        runUntilIdle();
    }
};

// An id of -1 is replaced by the default section only when that default is non-zero (4 sends "4",
// 0 sends "-1"); a numeric id is sent as given, and "x7", not a number, falls back to the default
// 4.
TEST_F(NewsScreenTest, TheDefaultSectionStandsInForMinusOne)
{
    struct Case {
        const char* url;
        int defaultSection;
        const char* sent;
    } cases[] = {
        { "lk://newsSection/-1", 4, "4" },
        { "lk://newsSection/-1", 0, "-1" },
        { "lk://newsSection/7", 4, "7" },
        { "lk://newsSection/x7", 4, "4" },
    };
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(1, 1, 1)));
    for (const auto& c : cases) {
        hub().setDefaultCMSSection(c.defaultSection);
        // Cleared so last() is the request this case's open made.
        transport().clearRequests();
        ASSERT_TRUE(openNews(c.url)) << c.url;
        // A first load always posts page 1 with perpage 10, whatever the section.
        EXPECT_EQ(formOf(last()), (Fields { { "cmd", "get_cms_section" }, { "sectionid", c.sent }, { "perpage", "10" },
                                      { "page", "1" } }))
            << c.url << " with default " << c.defaultSection;
        // Popped so the next case opens a new screen instead of finding this one on top.
        popScreen();
    }
}

TEST_F(NewsScreenTest, LoadMoreFetchesTheNextPageUntilEveryArticleIsShown)
{
    // Three pages of 10, 10 and 5 make up the 25 articles; only the first carries a section title.
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(1, 10, 25, R"("section_title":"Harbour News",)")));
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(11, 10, 25)));
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(21, 5, 25)));
    auto news = openNews();
    ASSERT_TRUE(news);
    // The tab keeps the title News while the navigation bar shows the section_title from the
    // reply.
    EXPECT_EQ(news->title(), "News");
    EXPECT_EQ(news->navigationItem().title(), "Harbour News");
    EXPECT_EQ(news->tabBarItem()->image(), "tabNews.png");

    // Ten articles plus the row with the count and the button make 11 rows.
    EXPECT_EQ(rowTexts(0).size(), 11u);
    ASSERT_TRUE(lastRow());
    EXPECT_EQ(lastRow()->caption(), "Viewing 10 of 25 articles.");
    EXPECT_EQ(lastRow()->cButtonText(), "Load More Articles");

    // Each press asks for the next page number, 2 and then 3, still with perpage 10 and the
    // unchanged -1 id.
    for (int page = 2; page <= 3; ++page) {
        ASSERT_TRUE(pressLastRowButton("Load More Articles"));
        EXPECT_EQ(formOf(last()), (Fields { { "cmd", "get_cms_section" }, { "sectionid", "-1" }, { "perpage", "10" },
                                      { "page", std::to_string(page) } }));
        runUntilIdle();
    }
    // 25 articles plus the closing row give 26 rows; index 24 is the 25th article.
    EXPECT_EQ(rowTexts(0).size(), 26u);
    EXPECT_EQ(rowTexts(0).at(24), "Article 25");
    EXPECT_EQ(lastRow()->caption(), "Viewing 25 of 25 articles.");
    EXPECT_FALSE(lastRow()->hasAnyButton());

    // A reload brings every page received so far back in one reply.
    ASSERT_TRUE(pullToRefresh());
    // Three pages have been fetched, so the reload asks for 3 × 10 = 30 even though only 25
    // articles arrived.
    EXPECT_EQ(formOf(last()), (Fields { { "cmd", "get_cms_section" }, { "sectionid", "-1" }, { "perpage", "30" },
                                  { "page", "1" } }));
}

// Page 2 comes back empty with a total of 8, so the screen reloads from page 1, and the 8 articles
// of the third reply plus the closing row make 9 rows with no button.
TEST_F(NewsScreenTest, AMorePagePastTheEndOfAShrunkenSectionBringsTheListBackAsOne)
{
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(1, 10, 25)));
    // Articles deleted since: the next page is not there any more.
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(11, 0, 8)));
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(1, 8, 8)));
    auto news = openNews();
    ASSERT_TRUE(news);
    ASSERT_TRUE(pressLastRowButton("Load More Articles"));
    runUntilIdle();
    // The last request is the fresh first page at perpage 10, not a page 3.
    EXPECT_EQ(formOf(last()), (Fields { { "cmd", "get_cms_section" }, { "sectionid", "-1" }, { "perpage", "10" },
                                  { "page", "1" } }));
    EXPECT_EQ(rowTexts(0).size(), 9u);
    EXPECT_EQ(lastRow()->caption(), "Viewing 8 of 8 articles.");
    EXPECT_FALSE(lastRow()->hasAnyButton());
}

// With a total of 1 the caption uses the singular, and with everything shown the row has no
// button.
TEST_F(NewsScreenTest, OneArticleIsCountedInTheSingularWithoutAButton)
{
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(1, 1, 1)));
    openNews();
    ASSERT_TRUE(lastRow());
    EXPECT_EQ(lastRow()->caption(), "Viewing 1 of 1 article.");
    EXPECT_FALSE(lastRow()->hasAnyButton());
}

// Without CQ_CMS_USE_THREADID the link uses the article id 1 with cms=1; with it, the thread id
// 101. CQ_CMS_FIRST_PAGE set to false adds firstpage=1 only to a thread link and is ignored for an
// article link.
TEST_F(NewsScreenTest, ArticlesOpenAsNewsOrAsTheirThreadByTheBrandingOptions)
{
    struct Case {
        bool useThread;
        bool firstPage;
        const char* url;
    } cases[] = {
        { false, false, "lk://threadTableView/1?cms=1" },
        { true, false, "lk://threadTableView/101" },
        { true, true, "lk://threadTableView/101?firstpage=1" },
        { false, true, "lk://threadTableView/1?cms=1" },
    };
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(1, 1, 1)));
    for (const auto& c : cases) {
        kit::Value options = kit::Value::object();
        if (c.useThread)
            options.set("CQ_CMS_USE_THREADID", true);
        if (c.firstPage)
            options.set("CQ_CMS_FIRST_PAGE", false);
        hub().setOptions(options);
        openNews();
        auto article = itemAt<NewsSectionTableItem>(0, 0);
        ASSERT_TRUE(article);
        EXPECT_EQ(article->URL(), c.url);
        popScreen();
    }
}

// An id with extra characters ("5?x=1") gives an empty link while the text "6" and the number 7
// are accepted; an https picture is kept, a javascript: one is dropped, and an article without one
// has none ("-").
TEST_F(NewsScreenTest, OutsideIdsAndPicturesAreCheckedBeforeTheyAreUsed)
{
    transport().replyToCommand("get_cms_section", FakeReply::json(R"({"success":true,"data":{"total_articles":3,"articles":[
        {"articleid":"5?x=1","title":"Bad id","image":"https://forum.example.com/p.png"},
        {"articleid":"6","title":"Text id","image":"javascript:x"},
        {"articleid":7,"title":"No picture","preview":""}]}})"));
    openNews();
    std::vector<std::string> urls;
    std::vector<std::string> images;
    for (int row = 0; row < 3; ++row) {
        auto article = itemAt<NewsSectionTableItem>(0, row);
        ASSERT_TRUE(article);
        urls.push_back(article->URL());
        images.push_back(article->newsImage().value_or("-"));
    }
    EXPECT_EQ(urls, (std::vector<std::string> { "", "lk://threadTableView/6?cms=1", "lk://threadTableView/7?cms=1" }));
    EXPECT_EQ(images, (std::vector<std::string> { "https://forum.example.com/p.png", "-", "-" }));

    // A cell shows a picture only for an article that has one, also when reused.
    auto table = visibleTable();
    auto first = std::dynamic_pointer_cast<cq::NewsSectionTableItemCell>(table->cellForRowAtIndexPath({ 0, 0 }));
    auto third = std::dynamic_pointer_cast<cq::NewsSectionTableItemCell>(table->cellForRowAtIndexPath({ 0, 2 }));
    ASSERT_TRUE(first && third);
    EXPECT_TRUE(first->hasNewsImage());
    EXPECT_FALSE(third->hasNewsImage());
    // A reused cell given the third article, which has no picture, must not keep the first
    // article's picture.
    first->prepareForReuse();
    first->setObject(itemAt<NewsSectionTableItem>(0, 2));
    EXPECT_FALSE(first->hasNewsImage());
    // The row height asked for is that of the first article, the one with a picture.
    EXPECT_EQ(cq::NewsSectionTableItemCell::rowHeightForObject(*table, *itemAt<NewsSectionTableItem>(0, 0)), 89);
}

// While the menu sheet is up the right bar button is disabled and the back button hidden; choosing
// Refresh Page restores both and reloads one page's worth, perpage 10 from page 1.
TEST_F(NewsScreenTest, TheMenuRefreshesThePagesReceivedAndGivesTheBarBack)
{
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(1, 10, 25)));
    auto news = openNews();
    ASSERT_TRUE(news);
    ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
    EXPECT_FALSE(news->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_TRUE(news->navigationItem().hidesBackButton());
    ASSERT_TRUE(pressSheetButton("Refresh Page"));
    EXPECT_TRUE(news->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_FALSE(news->navigationItem().hidesBackButton());
    EXPECT_EQ(last().field("perpage"), "10");
    EXPECT_EQ(last().field("page"), "1");
}

// With default section 4 the picker preselects row 1; the phone shows it in a sheet with no
// buttons of its own, 635 high.
TEST_F(NewsScreenTest, ThePickerOnThePhoneIsASheetThatLoadsTheChosenSection)
{
    hub().setDefaultCMSSection(4);
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(1, 1, 1)));
    auto news = openNews();
    ASSERT_TRUE(news);
    openSections();
    // The section list request posts only its command.
    EXPECT_EQ(formOf(transport().requestsFor("get_cms_sections").at(0)), (Fields { { "cmd", "get_cms_sections" } }));

    auto sheet = window().topActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->numberOfButtons(), 0);
    EXPECT_EQ(sheet->bounds().height, 635);
    auto picker = news->sectionPickerController();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(sheet->existingContentView());
    EXPECT_EQ(picker->view()->superview(), sheet->existingContentView());
    EXPECT_EQ(picker->pickerView()->selectedRowInComponent(0), 1) << "the current section is preselected";
    EXPECT_EQ(picker->pickerView()->titleForRow(2, 0), "Pier");

    ASSERT_TRUE(picker->pickerView()->spinTo(2, 0));
    // Spinning to row 2 selects section 9 at once, and Done then loads it from page 1 and makes it
    // the screen's section.
    EXPECT_EQ(news->selectedSectionID(), 9);
    transport().clearRequests();
    ASSERT_TRUE(picker->doneButton()->tapSegment(0));
    EXPECT_FALSE(window().topActionSheet());
    EXPECT_EQ(formOf(last()), (Fields { { "cmd", "get_cms_section" }, { "sectionid", "9" }, { "perpage", "10" }, { "page", "1" } }));
    EXPECT_EQ(news->sectionID(), 9);
}

TEST_F(NewsScreenTest, PickerCasesOnTheTablet)
{
    // The tablet idiom makes the picker a popover 325 wide that a tap outside does not close.
    kit::Device::current().idiom = kit::Idiom::Tablet;
    struct Case {
        const char* name;
        const char* sections;
        int currentSection;
        int spinTo;
        bool cancel;
        const char* sent;
    } cases[] = {
        { "CancelLoadsNothing", kSections, 4, 2, true, nullptr },
        { "DoneWithoutTurningReloadsTheCurrentSection", kSections, 4, -1, false, "4" },
        { "AMissingCurrentSectionPreselectsTheFirst", kSections, 12, -1, false, "3" },
        { "DoneOnAnEmptyListLoadsNothing", R"({"success":true,"data":{"sections":[]}})", 4, -1, false, nullptr },
    };
    // Scripted answers are used in turn: one list of sections per case.
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(1, 1, 1)));
    for (const auto& c : cases)
        transport().replyToCommand("get_cms_sections", FakeReply::json(c.sections));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens on its own section id, which is what the picker tries to preselect.
        auto news = openNews("lk://newsSection/" + std::to_string(c.currentSection));
        ASSERT_TRUE(news);
        ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
        ASSERT_TRUE(pressSheetButton("Sections"));
        runUntilIdle();

        auto popover = window().topPopover();
        ASSERT_TRUE(popover);
        EXPECT_EQ(popover->popoverContentSize().width, 325);
        // A tap outside being refused keeps the bar button disabled until Cancel or Done.
        EXPECT_FALSE(popover->tapOutside()) << "a tap outside does not close the picker";
        EXPECT_FALSE(news->navigationItem().rightBarButtonItem()->isEnabled());
        auto picker = news->sectionPickerController();
        ASSERT_TRUE(picker);
        if (c.spinTo >= 0)
            picker->pickerView()->spinTo(c.spinTo, 0);
        // Cleared so the only request seen is the one Cancel or Done makes, if any.
        transport().clearRequests();
        // Cancel sends nothing even after spinning; Done without spinning reloads the preselected
        // section, which is the first one, 3, when the current 12 is not in the list; Done on an
        // empty list sends nothing.
        ASSERT_TRUE((c.cancel ? picker->cancelButton() : picker->doneButton())->tapSegment(0));

        // Every way out closes the popover and gives back the bar button and the back button.
        EXPECT_FALSE(window().topPopover());
        EXPECT_TRUE(news->navigationItem().rightBarButtonItem()->isEnabled());
        EXPECT_FALSE(news->navigationItem().hidesBackButton());
        if (c.sent) {
            EXPECT_EQ(last().field("sectionid"), c.sent);
            EXPECT_EQ(last().field("page"), "1");
        } else {
            EXPECT_TRUE(transport().requests().empty());
        }
        popScreen();
    }
}

// The second page fails with the server's message shown as an Error alert.
TEST_F(NewsScreenTest, AFailedLoadMoreLeavesTheListAndAReloadBringsItBack)
{
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(1, 10, 25)));
    transport().replyToCommand("get_cms_section", FakeReply::json(R"({"success":false,"message":"Try later"})"));
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(1, 20, 25)));
    openNews();
    ASSERT_TRUE(pressLastRowButton("Load More Articles"));
    runUntilIdle();
    EXPECT_EQ(alertText(), "Error: Try later");
    pressAlertButton("OK");
    // Ten articles remain and the button row is gone.
    EXPECT_EQ(rowTexts(0).size(), 10u) << "the button row went with the tap";

    ASSERT_TRUE(pullToRefresh());
    // The reload asks for 20, two pages' worth though only 10 articles are shown, and the 20
    // returned plus the closing row make 21 rows.
    EXPECT_EQ(last().field("perpage"), "20");
    runUntilIdle();
    EXPECT_EQ(rowTexts(0).size(), 21u);
}

// Page 2 is held back 5 ticks while a Refresh or a new section replaces the list; when it arrives
// it must be dropped, leaving 20 + 1 rows or 3 + 1 rows and no loading view.
TEST_F(NewsScreenTest, ALateLoadMoreNeverJoinsTheListThatReplacedIt)
{
    struct Case {
        const char* name;
        bool pickSection;
        std::string newList;
        std::size_t rows;
        const char* caption;
    };
    const Case cases[] = {
        { "Refresh Page", false, articlesReply(1, 20, 25), 21, "Viewing 20 of 25 articles." },
        { "another section", true, articlesReply(200, 3, 3), 4, "Viewing 3 of 3 articles." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so each case starts from its own three scripted replies.
        transport().clearRepliesToCommand("get_cms_section");
        transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(1, 10, 25)));
        // after(5) delays this page-2 reply until the clock is advanced past it.
        transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(11, 10, 25)).after(5));
        transport().replyToCommand("get_cms_section", FakeReply::json(c.newList));
        auto news = openNews();
        ASSERT_TRUE(news);
        ASSERT_TRUE(pressLastRowButton("Load More Articles"));
        if (c.pickSection) {
            openSections();
            // Row 2 is the third section of kSections, so the new section's three articles come
            // from the third get_cms_section reply.
            ASSERT_TRUE(news->sectionPickerController()->pickerView()->spinTo(2, 0));
            ASSERT_TRUE(news->sectionPickerController()->doneButton()->tapSegment(0));
        } else {
            ASSERT_TRUE(pressBarButton(cqtest::BarSide::Right));
            ASSERT_TRUE(pressSheetButton("Refresh Page"));
        }
        runUntilIdle();
        // Releases the delayed page 2 only after the replacing list has been shown.
        advance(5);
        runUntilIdle();
        EXPECT_EQ(rowTexts(0).size(), c.rows);
        ASSERT_TRUE(lastRow());
        EXPECT_EQ(lastRow()->caption(), c.caption);
        EXPECT_EQ(news->loadingView(), nullptr);
        popScreen();
    }
}

TEST_F(NewsScreenTest, ExitInTheMultiForumEditionGoesBackToTheForumsOpener)
{
    // 0 selects the multi-forum edition, where the news screen shows an Exit button.
    cq::cqIsBranded = 0;
    auto opener = std::make_shared<OpenerStandIn>();
    navigator().map("lk://home", [opener](const std::string&, const kit::Value&) { return opener; }, kit::RouteKind::Shared);
    open("lk://home");
    hub().setExitURL("lk://home");
    transport().replyToCommand("get_cms_section", FakeReply::json(articlesReply(1, 1, 1)));
    openNews();
    ASSERT_TRUE(pressBarButton("Exit"));
    EXPECT_EQ(opener->backs, 1);
}

}
