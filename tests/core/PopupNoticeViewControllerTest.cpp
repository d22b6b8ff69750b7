/*
 * Drives PopupNoticeViewController through the forum-screen fixture. Each test presents a notice
 * over the visible screen, reads back its grouped table's section titles and row texts, and taps
 * the OK row to close it. The changelog tests check that entries keep the order they are given and
 * that the OK button row is added to the end of the last section. The first-run tests check the
 * push hint for each edition, and that showing the notice stores the bundle's version as the last
 * launched one, so the what's-new check afterwards has nothing to show. One test checks that the
 * notice turns to every orientation even with the portrait lock set.
 */
#include "ForumScreenFixture.h"

#include "core/ButtonTableItem.h"
#include "core/NotificationTableDataSource.h"
#include "core/PopupNoticeViewController.h"
#include "kit/base/Bundle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cq::PopupNoticeViewController;

// The OK row's text carries five spaces on each side, and the tests compare it exactly, so the
// padding is part of what they expect.
const std::string kOK = "     OK     ";

class PopupNoticeTest : public cqtest::ForumScreenFixture {
protected:
    // Presents a notice over the base screen, as its callers do.
    std::shared_ptr<PopupNoticeViewController> present(int type, std::vector<cq::Changelog::Entry> changed = {})
    {
        // Type and changes are set before presenting, so the table is built from them;
        // runUntilIdle lets the animated presentation finish before a test reads the table.
        auto notice = std::make_shared<PopupNoticeViewController>();
        notice->setType(type);
        notice->setChanged(std::move(changed));
        visibleScreen()->presentModalViewController(notice, true);
        runUntilIdle();
        return notice;
    }

    // The user scrolls down to the OK row, below long texts, and taps it.
    bool pressOK()
    {
        auto table = visibleTable();
        // With no table or no sections there is nothing to scroll, so the tap is tried as things
        // stand.
        if (!table || table->numberOfSections() == 0)
            return pressButton(kOK);
        int last = table->numberOfSections() - 1;
        // The OK row is the last row of the last section, so that index path is scrolled to the
        // bottom without animation. For the three-section changelog below, last is 2 and the row
        // is 1.
        table->scrollToRowAtIndexPath({ last, table->numberOfRowsInSection(last) - 1 }, kit::TableViewScrollPosition::Bottom, false);
        return pressButton(kOK);
    }

    using Rows = std::vector<std::string>;
};

TEST_F(PopupNoticeTest, ListsEachVersionInTheGivenOrderAndEndsTheLastWithOK)
{
    auto notice = present(PopupNoticeViewController::kChangelogNotice,
        { { "2.0.1", { "Faster threads", "Fix \"Current\" tab" } }, { "1.9.0", {} }, { "2.1.0", { "New icons" } } });
    ASSERT_EQ(topScreen<PopupNoticeViewController>(), notice);
    EXPECT_NE(std::dynamic_pointer_cast<cq::NotificationTableDataSource>(notice->dataSource()), nullptr);
    EXPECT_EQ(visibleTable()->style(), kit::TableViewStyle::Grouped);

    // The three entries give three sections in the order passed in, so 2.0.1 stays ahead of 1.9.0
    // and 2.1.0; nothing sorts them by version.
    EXPECT_EQ(sectionTitles(), (Rows { "New In Version 2.0.1", "New In Version 1.9.0", "New In Version 2.1.0" }));
    EXPECT_EQ(rowTexts(0), (Rows { "Faster threads", "Fix \"Current\" tab" }));
    EXPECT_TRUE(rowTexts(1).empty()) << "an entry without texts keeps its titled section";
    // OK joins only the last section, after that section's own texts.
    EXPECT_EQ(rowTexts(2), (Rows { "New icons", kOK }));

    // Index path {2, 1} is section 2, row 1, the row just after "New icons".
    auto ok = std::dynamic_pointer_cast<cq::ButtonTableItem>(visibleTable()->objectAtIndexPath({ 2, 1 }));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->cButtonText(), kOK);
    EXPECT_FALSE(ok->gray());
}

TEST_F(PopupNoticeTest, OKClosesTheNotice)
{
    auto base = visibleScreen();
    present(PopupNoticeViewController::kChangelogNotice, { { "2.0.1", { "Faster threads" } } });
    ASSERT_TRUE(pressOK());
    runUntilIdle();
    // Closing must leave the base screen on top with no modal controller, so nothing of the notice
    // lingers.
    EXPECT_EQ(visibleScreen(), base);
    EXPECT_EQ(base->modalViewController(), nullptr);
}

TEST_F(PopupNoticeTest, ANoticeWithNothingToListStillOffersOK)
{
    auto base = visibleScreen();
    present(PopupNoticeViewController::kChangelogNotice);
    // With no entries the table still has a single section, with an empty title, and its only row
    // is OK, so the user can always close the notice.
    EXPECT_EQ(sectionTitles(), (Rows { "" }));
    EXPECT_EQ(rowTexts(0), (Rows { kOK }));
    ASSERT_TRUE(pressOK());
    EXPECT_EQ(visibleScreen(), base);
}

TEST_F(PopupNoticeTest, FirstRunIntroducesSettingsAndThePushServiceOfTheEdition)
{
    struct Case {
        bool branded;
        const char* pushHint;
    };
    const Case cases[] = {
        { true, "tap \"More\" in the tab bar and then tap \"Settings\"." },
        { false, "tap the \"Settings\" icon on the Home Page." },
    };
    for (const auto& c : cases) {
        // The edition switch is set before each present, so each case's notice is built under that
        // edition.
        cq::cqIsBranded = c.branded ? 1 : 0;
        present(PopupNoticeViewController::kFirstRunNotice);
        EXPECT_EQ(sectionTitles(), (Rows { "Settings", "Push Notifications" }));
        EXPECT_EQ(rowTexts(0),
            (Rows { "Various settings can be found in the app by tapping \"More\" and then tapping \"Settings\"." }));
        Rows push = rowTexts(1);
        ASSERT_EQ(push.size(), 2u);
        // rfind with a start position of 0 only matches at the very start, so this checks that the
        // text begins with the phrase.
        EXPECT_EQ(push[0].rfind("In order to use the free push notification service provided by Colloquo", 0), 0u);
        EXPECT_NE(push[0].find(std::string("sign up and enable push notifications, ") + c.pushHint), std::string::npos)
            << push[0];
        // The text has two paragraphs separated by a blank line; this checks where they join.
        EXPECT_NE(push[0].find("less than a minute.\n\nOnce this account is created"), std::string::npos);
        EXPECT_EQ(push[1], kOK);
        // Each case closes its notice, so the next case presents over the base screen again.
        ASSERT_TRUE(pressOK());
    }
}

TEST_F(PopupNoticeTest, FirstRunCountsAsSeenEvenWhenClosedAtOnce)
{
    // An older version is stored first. Presenting the first-run notice, before OK is even
    // pressed, must replace it with the bundle's short version.
    defaults().setObject("CQ_LAST_LAUNCHED_VERSION", "1.0.0");
    present(PopupNoticeViewController::kFirstRunNotice);
    EXPECT_EQ(defaults().stringForKey("CQ_LAST_LAUNCHED_VERSION"), kit::Bundle::main().shortVersion());
    ASSERT_TRUE(pressOK());

    auto base = visibleScreen();
    // The stored version now matches the running one, so the what's-new check finds no changes and
    // presents nothing.
    hub().showChanged(base);
    EXPECT_TRUE(hub().lastShownChanges().empty());
    EXPECT_EQ(base->modalViewController(), nullptr);
}

TEST_F(PopupNoticeTest, TheWhatsNewCheckShowsTheNewerVersionsAsANotice)
{
    // Starting from 1.5.4, the check must show the two later versions, in this order, as a
    // changelog notice.
    defaults().setObject("CQ_LAST_LAUNCHED_VERSION", "1.5.4");
    hub().showChanged(visibleScreen());
    runUntilIdle();
    ASSERT_NE(topScreen<PopupNoticeViewController>(), nullptr);
    EXPECT_EQ(sectionTitles(), (Rows { "New In Version 1.5.5", "New In Version 1.5.7" }));
    EXPECT_EQ(rowTexts(1), (Rows { "Fix compatibility issues with iOS 5", kOK }));
}

TEST_F(PopupNoticeTest, TurnsWithTheDeviceDespiteThePortraitLock)
{
    // The portrait lock is written to the defaults and read into the hub, so the notice is tested
    // with the lock active.
    defaults().setObject("CQ_LOCK_PORTRAIT", true);
    hub().readPreferences();
    ASSERT_TRUE(hub().pLockPortrait());
    auto notice = present(PopupNoticeViewController::kChangelogNotice, { { "2.0.1", { "Faster threads" } } });
    // Goes through all four orientations and ends at Portrait, so the window is left upright.
    for (auto o : { kit::Orientation::LandscapeLeft, kit::Orientation::PortraitUpsideDown, kit::Orientation::LandscapeRight,
             kit::Orientation::Portrait }) {
        EXPECT_TRUE(notice->shouldAutorotateToInterfaceOrientation(o));
        EXPECT_TRUE(window().rotateTo(o, 0));
    }
}

}
