/*
 * Checks the sample forum's mark_read and post_message commands through the visitor fixture, whose
 * forum helper sends fields and returns the parsed reply and whose signIn makes the visitor a
 * member. newThreads reads the new state from a forum listing, while postHTML reads the stored
 * first post from the database, so tests see both what the reply says and what was saved.
 */
#include "app/SampleVisitorFixture.h"

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <string>

namespace {

// The sample forum's answers to the forum screen's actions, over loopback
// HTTP: marking read and starting threads.
class SampleForumActionsTest : public cqtest::SampleVisitorFixture {
protected:
    // How many threads of a forum's first page are new to the visitor.
    int newThreads(const std::string& forumID)
    {
        // Asks for 100 per page so the whole forum fits on one page; a thread counts once whatever
        // its new_posts number.
        auto reply = forum({ { "cmd", "get_forum" }, { "forumid", forumID }, { "perpage", "100" } });
        int count = 0;
        for (const auto& thread : reply["data"]["threads"].items())
            count += thread["new_posts"].intValue() != 0 ? 1 : 0;
        return count;
    }

    std::string postHTML(const std::string& threadID)
    {
        return forum_.withDatabase([&](sample::SampleDatabase& db) {
            // The lowest id is the thread's opening post; no row gives an empty string.
            SQLite::Statement query(db.connection(), "SELECT html FROM posts WHERE thread_id = ? ORDER BY id LIMIT 1");
            // stoll throws on an id that is not a number, which fails the test.
            query.bind(1, static_cast<std::int64_t>(std::stoll(threadID)));
            return query.executeStep() ? query.getColumn(0).getString() : std::string();
        });
    }
};

TEST_F(SampleForumActionsTest, MarkingReadCoversAForumWithItsSubForumsOrEveryForum)
{
    // A guest's mark_read succeeds although nothing is stored.
    EXPECT_TRUE(forum({ { "cmd", "mark_read" } })["success"].boolValue()) << "a guest has nothing to mark";
    signIn();
    ASSERT_GT(newThreads("12"), 0);
    ASSERT_GT(newThreads("21"), 0);

    // "General Discussion" holds "Off Topic"; "Gear Talk" lies elsewhere.
    EXPECT_TRUE(forum({ { "cmd", "mark_read" }, { "forumid", "1" } })["success"].boolValue());
    // Marking forum 1 reaches its sub-forum 12 but not 21, which only marking every forum clears.
    EXPECT_EQ(newThreads("12"), 0);
    EXPECT_GT(newThreads("21"), 0);
    EXPECT_TRUE(forum({ { "cmd", "mark_read" } })["success"].boolValue());
    EXPECT_EQ(newThreads("21"), 0);

    // An unknown forum id and a non-numeric one are both refused.
    EXPECT_FALSE(forum({ { "cmd", "mark_read" }, { "forumid", "99" } })["success"].boolValue());
    EXPECT_FALSE(forum({ { "cmd", "mark_read" }, { "forumid", "1 OR 1" } })["success"].boolValue());
}

TEST_F(SampleForumActionsTest, ANewThreadKeepsItsForumsPrefixRules)
{
    const httplib::Params gearTalk { { "cmd", "post_message" }, { "forumid", "21" }, { "subject", "Strap advice" }, { "message", "Which one?" } };
    EXPECT_EQ(forum(gearTalk)["message"].stringValue(), "You must be logged in to post.");
    signIn();

    // Forum 22 offers three prefixes and requires one, while forum 12 has no prefixes key at all.
    auto listing = forum({ { "cmd", "get_forum" }, { "forumid", "22" } })["data"];
    ASSERT_EQ(listing["prefixes"].size(), 3u);
    EXPECT_EQ(listing["prefixes"][0]["prefixid"].stringValue(), "landscape");
    EXPECT_EQ(listing["prefixes"][0]["prefixcaption"].stringValue(), "Landscape");
    EXPECT_TRUE(listing["prefixrequired"].boolValue());
    EXPECT_FALSE(forum({ { "cmd", "get_forum" }, { "forumid", "12" } })["data"].has("prefixes"));

    struct Case {
        httplib::Params extra;
        std::string forumID;
        std::string error; // empty: accepted
    };
    const Case cases[] {
        { {}, "22", "Please choose a prefix for your thread." },
        { { { "prefixid", "review" } }, "22", "That prefix is not offered in this forum." },
        { { { "prefixid", "street" } }, "22", "" },
        { {}, "21", "" },
        { {}, "5", "That forum is a link to another site." },
        { {}, "4", "This forum is protected by a password." },
    };
    for (const auto& c : cases) {
        httplib::Params fields { { "cmd", "post_message" }, { "forumid", c.forumID }, { "subject", "Dusk <3" }, { "message", "Seen\nfrom the pier" } };
        fields.insert(c.extra.begin(), c.extra.end());
        auto reply = forum(fields);
        SCOPED_TRACE(c.forumID + " " + reply.toJson());
        // An accepted post comes back with an empty message.
        EXPECT_EQ(reply["success"].boolValue(), c.error.empty());
        EXPECT_EQ(reply["message"].stringValue(), c.error);
    }

    kit::Value newest;
    const auto photoOfTheWeek = forum({ { "cmd", "get_forum" }, { "forumid", "22" }, { "perpage", "100" } });
    // Finds the accepted post in forum 22 by its raw title, angle bracket included.
    for (const auto& thread : photoOfTheWeek["data"]["threads"].items())
        if (thread["thread_title"].stringValue() == "Dusk <3")
            newest = thread;
    ASSERT_TRUE(newest.isObject());
    EXPECT_EQ(newest["prefix"].stringValue(), "Street");
    EXPECT_EQ(newest["new_posts"].intValue(), 0) << "one's own thread is not new";
    // The message's newline is stored as a br tag.
    EXPECT_EQ(postHTML(newest["thread_id"].stringValue()), "Seen<br/>from the pier");

    auto signed_ = forum({ { "cmd", "post_message" }, { "forumid", "21" }, { "subject", "Signed" }, { "message", "Body" },
        { "sig", "Sent from <b>Colloquo</b>" } });
    ASSERT_TRUE(signed_["success"].boolValue());
    // The sig field is added after two line breaks with its markup escaped, so a tag in it shows
    // as text.
    EXPECT_EQ(postHTML(signed_["data"]["threadid"].stringValue()), "Body<br/><br/>Sent from &lt;b&gt;Colloquo&lt;/b&gt;");
}

}
