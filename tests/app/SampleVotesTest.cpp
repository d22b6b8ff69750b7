/*
 * Tests a customer forum's vote and guide-thread fields over HTTP as a single visitor. Each
 * request goes through SampleVisitorFixture's forum, which keeps the session cookie that signIn
 * sets.
 */
#include "app/SampleVisitorFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A customer forum's votes and guide threads, as the sample forum serves them.
class SampleVotesTest : public cqtest::SampleVisitorFixture {
protected:
    // Returns only the data part of thread page 1, with up to 20 posts.
    kit::Value thread(const char* id) { return forum({ { "cmd", "get_thread" }, { "threadid", id }, { "perpage", "20" }, { "page", "1" } })["data"]; }
};

TEST_F(SampleVotesTest, AMemberVotesOnceOnAThreadThatTakesVotes)
{
    // Voting is refused before signIn.
    EXPECT_FALSE(forum({ { "cmd", "digg_topic" }, { "threadid", "6" } })["success"].boolValue()) << "guests do not vote";
    signIn();

    auto before = thread("6");
    EXPECT_TRUE(before["show_diggs"].boolValue());
    // The thread starts with 2 votes, and this visitor has cast none of them.
    EXPECT_EQ(before["digg_count"].intValue(), 2);
    EXPECT_FALSE(before["has_digged"].boolValue());
    EXPECT_FALSE(thread("3").has("show_diggs"));

    for (int round = 0; round < 2; ++round) {
        auto vote = forum({ { "cmd", "digg_topic" }, { "threadid", "6" } });
        ASSERT_TRUE(vote["success"].boolValue());
        // Both rounds report 3: a repeated vote leaves the count unchanged.
        EXPECT_EQ(vote["data"]["diggs"].intValue(), 3) << "a second vote does not count";
    }
    EXPECT_TRUE(thread("6")["has_digged"].boolValue());
    // Thread 3 takes no votes, and the ids "x" and "" are refused too.
    for (const char* id : { "3", "x", "" })
        EXPECT_FALSE(forum({ { "cmd", "digg_topic" }, { "threadid", id } })["success"].boolValue()) << id;
}

TEST_F(SampleVotesTest, ListsMarkVoteBadgesAndGuides)
{
    const auto reply = forum({ { "cmd", "get_forum" }, { "forumid", "21" } });
    const auto& photos = reply["data"]["threads"];
    ASSERT_FALSE(photos.items().empty());
    for (const auto& record : photos.items())
        EXPECT_TRUE(record["show_diggs"].boolValue()) << record["thread_title"].stringValue();
    bool guide = false;
    const auto help = forum({ { "cmd", "get_forum" }, { "forumid", "3" } });
    // Passes when any thread in forum 3 has the title and carries wl_guide_thread.
    for (const auto& record : help["data"]["threads"].items())
        guide = guide || (record["thread_title"].stringValue() == "How do I change my avatar?" && record.has("wl_guide_thread"));
    EXPECT_TRUE(guide);
}

}
