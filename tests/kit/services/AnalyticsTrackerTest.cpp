/*
 * Checks the shared analytics tracker. It refuses to record anything until started, and it stamps
 * each page view with the account and the custom variables in force at that moment. It refuses
 * views once stopped, and it writes page views to the debug log. The fixture resets the shared
 * tracker around each test and undoes log capture and debug mode, so neither reaches other tests.
 */
#include "kit/base/Log.h"
#include "kit/services/AnalyticsTracker.h"

#include <gtest/gtest.h>

namespace {

class AnalyticsTrackerTest : public ::testing::Test {
protected:
    void SetUp() override { kit::AnalyticsTracker::resetShared(); }
    void TearDown() override
    {
        kit::Log::captureTo(nullptr);
        kit::Log::setDebug(false);
        kit::AnalyticsTracker::resetShared();
    }
};

TEST_F(AnalyticsTrackerTest, NothingIsRecordedBeforeStart)
{
    auto& tracker = kit::AnalyticsTracker::shared();
    EXPECT_FALSE(tracker.trackPageview("/forum/1"));
    EXPECT_FALSE(tracker.setCustomVariable(1, "a", "b"));
    EXPECT_TRUE(tracker.pageViews().empty());
}

TEST_F(AnalyticsTrackerTest, PageViewsCarryTheAccountAndTheVariablesOfTheirTime)
{
    auto& tracker = kit::AnalyticsTracker::shared();
    tracker.start("UA-1", 60);
    EXPECT_EQ(tracker.dispatchPeriodSeconds(), 60);
    EXPECT_TRUE(tracker.setCustomVariable(1, "device_type", "iPhone 4"));
    // Slot 1 is accepted and slot 6 refused, which fixes 6 as outside the valid range.
    EXPECT_FALSE(tracker.setCustomVariable(6, "out", "of range"));
    EXPECT_TRUE(tracker.trackPageview("/forum/1"));
    // Changing the variable after the first view must not alter that view, so each view keeps the
    // values of its own time.
    tracker.setCustomVariable(1, "device_type", "iPad");
    tracker.trackPageview("/thread/2");

    ASSERT_EQ(tracker.pageViews().size(), 2u);
    EXPECT_EQ(tracker.pageViews()[0].accountID, "UA-1");
    EXPECT_EQ(tracker.pageViews()[0].variables.at(1).second, "iPhone 4");
    EXPECT_EQ(tracker.pageViews()[1].path, "/thread/2");
    EXPECT_EQ(tracker.pageViews()[1].variables.at(1).second, "iPad");

    tracker.stop();
    EXPECT_FALSE(tracker.running());
    // Stopping clears the account as well as the running state, and views are refused from then
    // on.
    EXPECT_TRUE(tracker.accountID().empty());
    EXPECT_FALSE(tracker.trackPageview("/forum/3"));
    EXPECT_EQ(tracker.stopCount(), 1);
}

TEST_F(AnalyticsTrackerTest, PageViewsAreWrittenToTheDebugLog)
{
    std::string lines;
    kit::Log::captureTo(&lines);
    kit::Log::setDebug(true);
    auto& tracker = kit::AnalyticsTracker::shared();
    tracker.start("UA-1", 60);
    // The path contains % and @, and the test requires it to appear in the log exactly as given.
    tracker.trackPageview("/forum/%@1");
    EXPECT_NE(lines.find("/forum/%@1"), std::string::npos);
}

}
