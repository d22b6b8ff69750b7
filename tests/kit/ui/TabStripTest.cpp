/*
 * Checks when a tab strip changes its selected index and when it tells its delegate, using a table
 * of cases. Each case starts from a fresh four-item strip with tab 2 selected, runs one action,
 * and compares both the resulting index and the full list of indexes reported. A second test
 * checks that two item lists match only when they hold the very same objects, not just equal
 * titles or a shared prefix.
 */
#include "kit/ui/TabStrip.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kit;

namespace {

class Recorder : public TabStripDelegate {
public:
    // Every report is kept in order, so a case can require an exact sequence, including an empty
    // one.
    void tabBar(TabStrip&, int tabSelected) override { reports.push_back(tabSelected); }
    std::vector<int> reports;
};

std::vector<std::shared_ptr<TabItem>> makeItems(int n)
{
    std::vector<std::shared_ptr<TabItem>> items;
    for (int i = 0; i < n; ++i) items.push_back(std::make_shared<TabItem>(std::to_string(i + 1)));
    return items;
}

struct Fixture {
    std::shared_ptr<TabStrip> strip = std::make_shared<TabStrip>(Rect { 0, 0, 320, 40 });
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    explicit Fixture(int items, int selected)
    {
        // Titles run from "1" to n, so items made by separate calls have equal titles but are
        // distinct objects.
        strip->setItems(makeItems(items));
        strip->setSelectedTabIndex(selected);
        // The delegate is attached last, so the fixture's own selection of tab 2 is never recorded
        // and each case sees only what its action reported.
        strip->setDelegate(recorder);
    }
};

TEST(TabStripTest, ReportsEveryChangeOfTheSelectedIndexAndNothingElse)
{
    struct Case {
        const char* name;
        void (*action)(TabStrip&);
        int expectedIndex;
        std::vector<int> expectedReports;
    };
    // Example: with four items (indexes 0 to 3), index 5 and -1 leave tab 2 selected and
    // unreported. Two new items can no longer reach index 2, so the index drops to 0, again with
    // no report.
    const Case cases[] = {
        { "a tap on another tab", [](TabStrip& s) { s.tapTab(3); }, 3, { 3 } },
        { "a code change", [](TabStrip& s) { s.setSelectedTabIndex(0); }, 0, { 0 } },
        { "a tap on the selected tab", [](TabStrip& s) { s.tapTab(2); }, 2, {} },
        { "code selecting the selected tab", [](TabStrip& s) { s.setSelectedTabIndex(2); }, 2, {} },
        { "an index past the items", [](TabStrip& s) { s.setSelectedTabIndex(5); }, 2, {} },
        { "a negative index", [](TabStrip& s) { s.setSelectedTabIndex(-1); }, 2, {} },
        { "new items that still reach the index", [](TabStrip& s) { s.setItems(makeItems(3)); }, 2, {} },
        { "new items that stop short of the index", [](TabStrip& s) { s.setItems(makeItems(2)); }, 0, {} },
        { "no items at all", [](TabStrip& s) { s.setItems({}); }, 0, {} },
        { "selection by item", [](TabStrip& s) { s.setSelectedTabItem(s.items()[1].get()); }, 1, { 1 } },
        { "selection of a foreign item", [](TabStrip& s) { TabItem other; s.setSelectedTabItem(&other); }, 2, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case keeps one case's selection and reports out of the next.
        Fixture f(4, 2);
        c.action(*f.strip);
        EXPECT_EQ(f.strip->selectedTabIndex(), c.expectedIndex);
        EXPECT_EQ(f.recorder->reports, c.expectedReports);
    }
}

TEST(TabStripTest, ItemsCompareByIdentityNotByTitle)
{
    auto a = makeItems(2);
    auto b = makeItems(2);
    EXPECT_TRUE(TabStrip::sameItems(a, a));
    EXPECT_FALSE(TabStrip::sameItems(a, b)) << "same titles, other objects";
    // A one-item list holding a[0] still fails against the two-item list a.
    EXPECT_FALSE(TabStrip::sameItems(a, { a[0] }));
}

}
