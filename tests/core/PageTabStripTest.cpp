/*
 * Tests the page strip, a row of tab items for a paged list. It is built from an entry count, a
 * page size and the current page, and fits as many page numbers as the device's width allows by
 * collapsing hidden runs into "..." items. Tapping a page reports its number to the delegate.
 * "..." opens a jump prompt whose OK reports the typed page and whose Cancel restores the
 * selection. ListScreen records every reported page, so tests can check that building, rebuilding
 * and rotating report nothing, while getTotalWidth's estimate is checked directly.
 */
#include "support/ScreenTest.h"

#include "core/PageTabStrip.h"
#include "kit/base/Device.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::PageTabStrip;

// Acts as both the strip's view controller and its page delegate; `pages` keeps each reported page
// in order.
class ListScreen : public kit::ViewController, public cq::PageTabStripDelegate {
public:
    void pageChanged(PageTabStrip&, int page) override { pages.push_back(page); }
    std::vector<int> pages;
};

class PageTabStripTest : public cqtest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        screen = std::make_shared<ListScreen>();
        strip = PageTabStrip::initWithViewController(screen);
        strip->setPageDelegate(screen);
    }

    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (const auto& item : strip->items())
            out.push_back(item->title());
        return out;
    }

    // Returns the first item with that title, or -1 with a test failure when none has it.
    int indexOf(const std::string& title) const
    {
        const auto all = titles();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == title) return static_cast<int>(i);
        ADD_FAILURE() << "no item " << title;
        return -1;
    }

    // Taps "..." (the first one) and types into the jump prompt.
    std::shared_ptr<kit::AlertView> openJumpPrompt()
    {
        // Taps the first "..." when the row has two.
        EXPECT_TRUE(strip->tapTab(indexOf("...")));
        auto alert = window().topAlert();
        EXPECT_TRUE(alert);
        return alert;
    }

    std::shared_ptr<ListScreen> screen;
    std::shared_ptr<PageTabStrip> strip;
};

// One row layout: the device, the entries and page size, the 1-based current page, the expected
// titles and the expected selected index.
struct RowCase {
    const char* name;
    kit::Idiom idiom;
    kit::Orientation orientation;
    int total;
    int perPage;
    int current;
    std::vector<std::string> titles;
    int selected;
};

// Names each parameterised case by its `name` in test output.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class PageTabStripRow : public PageTabStripTest, public testing::WithParamInterface<RowCase> { };

const auto kPhone = kit::Idiom::Phone;
const auto kTablet = kit::Idiom::Tablet;
const auto kPortrait = kit::Orientation::Portrait;
const auto kLandscape = kit::Orientation::LandscapeLeft;

// For example, 300 entries at 15 per page make 20 pages; a portrait phone shows "Page 1", "2",
// "...", "9", "10", "11", "...", "20" with page 10 at index 4. A current page outside 1 to 20 is
// clamped to the nearest end.
const RowCase rowCases[] = {
    { "CurrentPageInTheMiddle", kPhone, kPortrait, 300, 15, 10, { "Page 1", "2", "...", "9", "10", "11", "...", "20" }, 4 },
    { "CurrentPageFirst", kPhone, kPortrait, 300, 15, 1, { "Page 1", "2", "3", "4", "...", "18", "19", "20" }, 0 },
    { "CurrentPageLast", kPhone, kPortrait, 300, 15, 20, { "Page 1", "2", "3", "...", "17", "18", "19", "20" }, 7 },
    { "EightPagesFitOnAPhone", kPhone, kPortrait, 80, 10, 3, { "Page 1", "2", "3", "4", "5", "6", "7", "8" }, 2 },
    { "APartPageCountsAsAPageAndNinePagesCondense", kPhone, kPortrait, 81, 10, 9, { "Page 1", "2", "3", "4", "...", "6", "7", "8", "9" }, 8 },
    { "OneEntry", kPhone, kPortrait, 1, 20, 1, { "Page 1" }, 0 },
    { "TwentyPagesFitOnATabletInPortrait", kTablet, kPortrait, 20, 1, 20,
        { "Page 1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20" }, 19 },
    { "PhoneInLandscapeIsWider", kPhone, kLandscape, 300, 15, 10,
        { "Page 1", "2", "3", "...", "8", "9", "10", "11", "12", "...", "18", "19", "20" }, 6 },
    { "APageBeyondTheListSelectsTheLast", kPhone, kPortrait, 300, 15, 25, { "Page 1", "2", "3", "...", "17", "18", "19", "20" }, 7 },
    { "APageBelowOneSelectsTheFirst", kPhone, kPortrait, 300, 15, 0, { "Page 1", "2", "3", "4", "...", "18", "19", "20" }, 0 },
    // Pages past 10000 add nothing to the estimate, so the row grows until
    // the low pages fill it.
    { "AMillionPages", kPhone, kPortrait, 1000000, 1, 500000,
        { "Page 1", "2", "3", "4", "5", "6", "7", "...", "499994", "499995", "499996", "499997", "499998", "499999", "500000",
            "500001", "500002", "500003", "500004", "500005", "500006", "...", "999995", "999996", "999997", "999998", "999999",
            "1000000" },
        14 },
};

TEST_P(PageTabStripRow, ShowsTheFittingPagesAndSelectsTheCurrentOneWithoutReportingIt)
{
    const auto& c = GetParam();
    // The device is shared and mutable, so idiom and orientation are set before building.
    kit::Device::current().idiom = c.idiom;
    kit::Device::current().orientation = c.orientation;
    strip->buildPager(c.total, c.perPage, c.current);
    EXPECT_EQ(titles(), c.titles);
    EXPECT_EQ(strip->selectedTabIndex(), c.selected);
    EXPECT_TRUE(screen->pages.empty());
    // Building clears ignoreChange again, so the user's next tap is reported.
    EXPECT_FALSE(strip->ignoreChange());
}

INSTANTIATE_TEST_SUITE_P(Rows, PageTabStripRow, testing::ValuesIn(rowCases), [](const auto& info) { return std::string(info.param.name); });

// From these sums: "Page 1" costs 66, a one-digit page 30, and each extra digit 7 more, so 37, 44
// and 51. A hidden run costs 33 however long it is, and 32 is always added.
TEST_F(PageTabStripTest, WidthEstimateCountsShownPagesByDigitsAndEachHiddenRunOnce)
{
    EXPECT_EQ(PageTabStrip::getTotalWidth({}), 32);
    EXPECT_EQ(PageTabStrip::getTotalWidth({ true }), 66 + 32);
    EXPECT_EQ(PageTabStrip::getTotalWidth({ false, false, false }), 33 + 32);
    EXPECT_EQ(PageTabStrip::getTotalWidth({ true, false, false, true, false, true }), 66 + 33 + 30 + 33 + 30 + 32);
    // Shows pages 1, 11, 101, 1001 and 10002 among hidden runs; page 10002 adds 0, as pages past
    // 10000 do.
    std::vector<bool> far(10002, false);
    far[0] = far[10] = far[100] = far[1000] = far[10001] = true;
    EXPECT_EQ(PageTabStrip::getTotalWidth(far), 66 + 33 + 37 + 33 + 44 + 33 + 51 + 33 + 0 + 32);
}

// The strip starts at the portrait screen's 320 width and 40 height.
TEST_F(PageTabStripTest, StartsAsWideAsTheScreenAndTakesTheNewWidthAfterARotation)
{
    EXPECT_EQ(strip->frame().width, 320);
    EXPECT_EQ(strip->frame().height, 40);
    EXPECT_EQ(strip->viewController(), screen);

    strip->buildPager(300, 15, 10);
    kit::Device::current().orientation = kLandscape;
    // Rotation resizes to 480 and rebuilds with 13 items, keeping page 10 selected without
    // reporting it.
    strip->pagerRotated();
    EXPECT_EQ(strip->frame().width, 480);
    EXPECT_EQ(titles().size(), 13u) << "the wider row shows more pages";
    EXPECT_EQ(strip->selectedTabItem()->title(), "10");
    EXPECT_TRUE(screen->pages.empty());
    EXPECT_FALSE(strip->ignoreChange());
}

TEST_F(PageTabStripTest, RebuildingReportsNothingAndLeavesTheNextTapToTheUser)
{
    strip->buildPager(300, 15, 10);
    strip->buildPager(300, 15, 10);
    strip->buildPager(300, 15, 11);
    EXPECT_EQ(strip->selectedTabItem()->title(), "11");
    // A row that shrinks below the old selection resets it to 0 silently.
    strip->buildPager(30, 15, 1);
    EXPECT_EQ(titles(), (std::vector<std::string> { "Page 1", "2" }));
    strip->buildPager(0, 15, 1);
    // Zero entries or a page size of zero keep the previous two-item row.
    strip->buildPager(10, 0, 1);
    EXPECT_EQ(titles().size(), 2u) << "no entries or no page size leave the row as it is";
    EXPECT_TRUE(screen->pages.empty());

    // After silent rebuilds, the first real tap is reported: index 1 is page 2.
    ASSERT_TRUE(strip->tapTab(1));
    EXPECT_EQ(screen->pages, (std::vector<int> { 2 }));
}

TEST_F(PageTabStripTest, TappingAPageReportsItsNumberAndTheFirstItemReportsOne)
{
    strip->buildPager(300, 15, 10);
    // "20" is the last of eight items. The first item, titled "Page 1", reports 1.
    ASSERT_TRUE(strip->tapTab(indexOf("20")));
    EXPECT_EQ(strip->lastIndex(), 7);
    ASSERT_TRUE(strip->tapTab(0));
    EXPECT_EQ(screen->pages, (std::vector<int> { 20, 1 }));
    // processTap returns -1 for "...", and calling it alone opens no prompt.
    EXPECT_EQ(strip->processTap(indexOf("...")), -1);
    EXPECT_FALSE(window().topAlert()) << "asking for a page is not tapping it";
}

TEST_F(PageTabStripTest, TheJumpPromptAsksForANumberInTheListsRange)
{
    strip->buildPager(300, 15, 10);
    auto alert = openJumpPrompt();
    ASSERT_TRUE(alert);
    // The range comes from the page count: 300 / 15 gives 1 to 20.
    EXPECT_EQ(alert->title(), "Jump to Page (1 to 20):");
    EXPECT_EQ(alert->message(), "");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string> { "Cancel", "OK" }));
    ASSERT_TRUE(alert->textField());
    EXPECT_EQ(alert->textField()->text(), "");
    EXPECT_EQ(alert->textField()->keyboardType(), kit::TextField::Keyboard::NumberPad);
    EXPECT_TRUE(screen->pages.empty());

    alert->textField()->setText("17");
    ASSERT_TRUE(pressAlertButton("OK"));
    EXPECT_EQ(screen->pages, (std::vector<int> { 17 }));
    // OK reports the typed page, but the selection stays on "..." until the list calls buildPager
    // again.
    EXPECT_EQ(strip->selectedTabItem()->title(), "...") << "until the list rebuilds the row";
}

// Tapping "3" is followed by a rebuild at page 10. Cancel restores the page of the latest build,
// not the last tap, and reports nothing.
TEST_F(PageTabStripTest, CancelReturnsToThePageShownEvenWhenTheRowWasRebuiltSinceTheLastTap)
{
    strip->buildPager(300, 15, 1);
    ASSERT_TRUE(strip->tapTab(indexOf("3")));
    strip->buildPager(300, 15, 10);
    screen->pages.clear();

    openJumpPrompt();
    ASSERT_TRUE(pressAlertButton("Cancel"));
    EXPECT_EQ(strip->selectedTabItem()->title(), "10");
    EXPECT_TRUE(screen->pages.empty()) << "the way back chooses nothing";
    EXPECT_FALSE(strip->ignoreChange());
}

TEST_F(PageTabStripTest, AnInvalidPageShowsAnErrorAndReportsNothing)
{
    // Each of these is rejected for the range 1 to 20: empty, too low, too high, negative,
    // trailing letters, no digits, and a number too large for an int.
    for (const char* typed : { "", "0", "21", "-1", "3x", "abc", "99999999999" }) {
        SCOPED_TRACE(typed);
        // Rebuilt every time so each input starts from page 10 selected.
        strip->buildPager(300, 15, 10);
        auto alert = openJumpPrompt();
        ASSERT_TRUE(alert);
        alert->textField()->setText(typed);
        ASSERT_TRUE(pressAlertButton("OK"));
        auto error = window().topAlert();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->title(), "Error");
        EXPECT_EQ(error->message(), "You must enter a valid value.");
        ASSERT_TRUE(pressAlertButton("OK"));
        EXPECT_EQ(strip->selectedTabItem()->title(), "10");
        EXPECT_TRUE(screen->pages.empty());
        EXPECT_FALSE(strip->ignoreChange());
    }
}

// Once the list screen is released, tapping still succeeds and nothing is reported.
TEST_F(PageTabStripTest, AGoneListHearsNothing)
{
    strip->buildPager(300, 15, 10);
    screen.reset();
    EXPECT_TRUE(strip->tapTab(0));
}

}
