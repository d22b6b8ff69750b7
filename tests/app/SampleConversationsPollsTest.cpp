/*
 * Drives the sample forum's conversation, poll and single-post commands through the members
 * fixture, which starts a forum under a platform name, gives the demo member's session cookie and
 * returns each command's parsed JSON reply. Each test starts its own forum, so counts such as
 * twelve conversations or a poll's votes come from the seeded data plus the writes made earlier in
 * that test. Where the reply cannot show the stored state, the test reads the database through
 * withDatabase.
 */
#include "SampleForum.h"
#include "SampleMembersFixture.h"

#include "kit/base/Json.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The sample forum's conversation, poll and single-post commands over
// loopback HTTP, as the client sends them.
class SampleConversationsPollsTest : public cqtest::SampleMembersFixture {
protected:
    // Collects the title of each record under data.conversations in reply order, so tests can
    // check the sort by position.
    std::vector<std::string> titles(const kit::Value& reply)
    {
        std::vector<std::string> out;
        for (const auto& record : reply["data"]["conversations"].items())
            out.push_back(record["title"].stringValue());
        return out;
    }

    // Asks for one page of conversations, ten per page with preview type 1; an empty cookie asks
    // as a guest.
    kit::Value list(const std::string& cookie, int page = 1)
    {
        return send({ { "cmd", "get_conversations" }, { "page", std::to_string(page) }, { "perpage", "10" }, { "previewtype", "1" } },
            cookie);
    }

};

TEST_F(SampleConversationsPollsTest, ConversationsPageNewestFirstAndLeavingFollowsXenForosTypes)
{
    start("xen10");
    // A guest's list fails outright rather than coming back empty.
    EXPECT_FALSE(list({})["success"].boolValue()) << "a guest has no conversations";
    const auto cookie = demo();
    auto first = list(cookie);
    ASSERT_TRUE(first["success"].boolValue());
    EXPECT_TRUE(first["data"]["canstart"].boolValue());
    // Twelve conversations at ten per page leave 10 on page 1 and the remaining 2 on page 2, as
    // checked further down.
    EXPECT_EQ(first["data"]["total_conversations"].intValue(), 12);
    EXPECT_EQ(first["pm_notices"].intValue(), 2) << "the conversations with unread messages";
    auto titlesOfFirst = titles(first);
    ASSERT_EQ(titlesOfFirst.size(), 10u);
    EXPECT_EQ(titlesOfFirst[0], "Meet-up on Saturday");
    EXPECT_EQ(titlesOfFirst[1], "Lens & filters");
    const auto& meetUp = first["data"]["conversations"][0];
    EXPECT_EQ(meetUp["conversation_id"].stringValue(), "1");
    EXPECT_EQ(meetUp["new_posts"].intValue(), 1);
    EXPECT_EQ(meetUp["username"].stringValue(), "Priya");
    EXPECT_EQ(meetUp["preview"].stringValue(), "See you there :)");
    EXPECT_EQ(meetUp["total_messages"].intValue(), 3);
    EXPECT_EQ(titles(list(cookie, 2)).size(), 2u);
    // A picture in a message points at this server.
    const auto walk = send({ { "cmd", "get_conversation" }, { "conversationid", "3" }, { "page", "1" }, { "perpage", "10" } }, cookie);
    ASSERT_TRUE(walk["success"].boolValue()) << kit::Json::write(walk);
    EXPECT_NE(walk["data"]["posts"][0]["text"].stringValue().find(forum_->forumURL() + "/images/lighthouse.png"), std::string::npos)
        << walk["data"]["posts"][0]["text"].stringValue();

    // Order matters: the bare leave must fail and keep conversation 2, so that the typed leave
    // after it is the one that removes it, taking the total from 12 to 11.
    EXPECT_FALSE(send({ { "cmd", "leave_conversation" }, { "conversationid", "2" } }, cookie)["success"].boolValue())
        << "XenForo asks whether to take further messages";
    EXPECT_TRUE(send({ { "cmd", "leave_conversation" }, { "conversationid", "2" }, { "delete_type", "delete" } }, cookie)["success"]
                    .boolValue());
    EXPECT_EQ(list(cookie)["data"]["total_conversations"].intValue(), 11);
    // Another leave of the same conversation fails even with a different delete_type.
    EXPECT_FALSE(send({ { "cmd", "leave_conversation" }, { "conversationid", "2" }, { "delete_type", "delete_ignore" } }, cookie)["success"]
                     .boolValue())
        << "a conversation left is left";
    // The stored member row of user 1 in conversation 2 ends with left_state 1.
    EXPECT_EQ(forum_->withDatabase([](auto& db) {
        SQLite::Statement query(db.connection(), "SELECT left_state FROM conversation_members WHERE conversation_id = 2 AND user_id = 1");
        query.executeStep();
        return query.getColumn(0).getInt();
    }),
        1);
}

TEST_F(SampleConversationsPollsTest, IPBoardStartsOneConversationOrACopyForEachRecipient)
{
    start("ipb3");
    const auto cookie = demo();
    // Counts rows titled Walk in the database, since copies per recipient show only as extra rows.
    auto conversations = [this] {
        return forum_->withDatabase([](auto& db) {
            SQLite::Statement query(db.connection(), "SELECT count(*) FROM conversations WHERE title = 'Walk'");
            query.executeStep();
            return query.getColumn(0).getInt();
        });
    };
    // Starts a conversation to the two recipients Marta and Olaf with the given type and reports
    // only success.
    auto begin = [&](const char* type) {
        return send({ { "cmd", "start_conversation" }, { "recipients", "Marta;Olaf" }, { "title", "Walk" }, { "message", "Sunday?" },
                        { "type", type } },
            cookie)["success"]
            .boolValue();
    };
    ASSERT_TRUE(begin("invitation"));
    EXPECT_EQ(conversations(), 1);
    // An invitation makes one shared conversation, while a copy makes one per recipient, so two
    // recipients add two rows and the count goes from 1 to 3.
    ASSERT_TRUE(begin("copy"));
    EXPECT_EQ(conversations(), 3);
    EXPECT_FALSE(begin("broadcast"));
    EXPECT_TRUE(send({ { "cmd", "leave_conversation" }, { "conversationid", "3" } }, cookie)["success"].boolValue())
        << "IP.Board leaves without a type";
}

TEST_F(SampleConversationsPollsTest, OtherPlatformsHaveNoConversations)
{
    start("vb40");
    const auto cookie = demo();
    EXPECT_EQ(list(cookie)["message"].stringValue(), "This forum has no conversations.");
    EXPECT_FALSE(send({ { "cmd", "leave_conversation" }, { "conversationid", "1" } }, cookie)["success"].boolValue());
}

TEST_F(SampleConversationsPollsTest, PollsShowTheirVotesAndTakeOneVotePerMember)
{
    start("vb40");
    // A guest may read the poll but not vote, and the vote sent without a cookie is refused.
    auto guest = send({ { "cmd", "get_poll" }, { "threadid", "6" } });
    ASSERT_TRUE(guest["success"].boolValue());
    EXPECT_FALSE(guest["data"]["canvote"].boolValue());
    EXPECT_EQ(guest["data"]["options"][1]["votes"].intValue(), 2);
    // The percent is a whole number; 67 for two votes fits three votes in all, 66.7 rounded.
    EXPECT_EQ(guest["data"]["options"][1]["percent"].intValue(), 67);
    EXPECT_FALSE(send({ { "cmd", "vote_poll" }, { "threadid", "6" }, { "options", "2" } })["success"].boolValue());

    const auto cookie = demo();
    // Returns only the reply's message, which is empty when the vote is taken.
    auto vote = [&](const char* thread, const char* options) {
        return send({ { "cmd", "vote_poll" }, { "threadid", thread }, { "options", options } }, cookie)["message"].stringValue();
    };
    // These refusals come before the vote on option 3, so none of them uses up the member's one
    // vote.
    EXPECT_EQ(vote("6", "1,2"), "This poll takes one choice.");
    EXPECT_EQ(vote("6", "11"), "That is not an option of this poll.");
    EXPECT_EQ(vote("6", "1;DROP"), "Choose the options to vote for.");
    EXPECT_EQ(vote("6", "3"), "");
    // After the vote on 3, another choice in the same poll is refused.
    EXPECT_EQ(vote("6", "2"), "You have already voted in this poll.");
    // Thread 7's poll is closed, thread 9 has none, and thread 3's poll takes two options at once.
    EXPECT_EQ(vote("7", "41"), "This poll is closed.");
    EXPECT_EQ(vote("9", "1"), "This thread has no poll.");
    EXPECT_EQ(vote("3", "11,13"), "");

    auto after = send({ { "cmd", "get_poll" }, { "threadid", "6" } }, cookie)["data"];
    EXPECT_FALSE(after["canvote"].boolValue());
    // Options are indexed from 0, so option 3 voted above is options[2].
    EXPECT_TRUE(after["options"][2]["voted"].boolValue());
    EXPECT_EQ(after["pollstatus"].stringValue(), "You have voted in this poll.");
    EXPECT_TRUE(send({ { "cmd", "get_forum" }, { "forumid", "21" } })["data"]["threads"][0]["poll"].boolValue())
        << "thread rows say that they have a poll";
}

TEST_F(SampleConversationsPollsTest, APostShowsByItselfAndTakesAQuoteReply)
{
    start("vb40");
    // Asked as a guest with signature 1, the post's html carries the poster's signature.
    auto post = send({ { "cmd", "get_post" }, { "postid", "11" }, { "signature", "1" } });
    ASSERT_TRUE(post["success"].boolValue());
    const auto& data = post["data"];
    EXPECT_EQ(data["thread_id"].stringValue(), "6");
    EXPECT_EQ(data["forum_id"].stringValue(), "21");
    EXPECT_EQ(data["username"].stringValue(), "Marta");
    EXPECT_NE(data["html"].stringValue().find("<span class=\"signature\"><i>Light is everything.</i></span>"), std::string::npos);
    // quotable is the post's own BB code without the quote it made of the post before, ready for a
    // reply to quote.
    EXPECT_EQ(data["quotable"].stringValue(), "[B]35mm[/B], no question. It is [I]the[/I] classic focal length.")
        << "without the quote of the post before";
    EXPECT_FALSE(data["canpost"].boolValue()) << "a guest cannot reply";
    EXPECT_FALSE(send({ { "cmd", "get_post" }, { "postid", "17" } })["success"].boolValue()) << "a locked forum's post stays hidden";

    const auto cookie = demo();
    EXPECT_TRUE(send({ { "cmd", "get_post" }, { "postid", "11" } }, cookie)["data"]["canpost"].boolValue());
    // A reply sent by postid goes into that post's thread, 6 here, as the saved post's thread_id
    // shows below.
    auto reply = send({ { "cmd", "post_reply" }, { "postid", "11" }, { "poststarttime", "1700000000" },
                          { "message", "[QUOTE=\"Marta;11\"]35mm, <no> question[/QUOTE]\n\nAgreed & done." } },
        cookie);
    ASSERT_TRUE(reply["success"].boolValue());
    auto saved = send({ { "cmd", "get_post" }, { "postid", reply["data"]["postid"].stringValue() } }, cookie)["data"];
    // The QUOTE tag with name and post id becomes a quotedRoot block headed by the name, and both
    // the quoted and the own text are HTML-escaped.
    EXPECT_EQ(saved["html"].stringValue(), "<div class=\"quotedRoot\"><b>Marta wrote:</b><br/>35mm, &lt;no&gt; question</div>Agreed &amp; done.");
    EXPECT_EQ(saved["thread_id"].stringValue(), "6");
    // Thread 9 is refused a member's reply as well as a guest's look.
    EXPECT_FALSE(send({ { "cmd", "post_reply" }, { "threadid", "9" }, { "message", "Hi" } }, cookie)["success"].boolValue())
        << "nor does a locked forum's thread take replies";
}

}
