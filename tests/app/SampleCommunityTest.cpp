/*
 * Runs the sample forum's subscription, forum-data, news, who's-online and registration commands
 * over loopback HTTP, as a guest and then signed in. Each test sends command parameters through
 * forum() and reads the JSON reply's success flag and data. Some tests sign in partway through,
 * and the registration test then reads the forum's database directly to see what was stored.
 */
#include "app/SampleVisitorFixture.h"

#include <SQLiteCpp/Statement.h>

#include <string>
#include <vector>

namespace {

// The sample forum's commands of the subscriptions, news, who's-online and
// registration screens, over loopback HTTP.
class SampleCommunityTest : public cqtest::SampleVisitorFixture {
protected:
    // Gathers one key's string from each item in order, so a whole list can be compared in one
    // expectation.
    static std::vector<std::string> texts(const kit::Value& list, const char* key)
    {
        std::vector<std::string> out;
        for (const auto& item : list.items())
            out.push_back(item[key].stringValue());
        return out;
    }
};

TEST_F(SampleCommunityTest, SubscriptionsArePagedByForumAndCanBeDropped)
{
    EXPECT_FALSE(forum({ { "cmd", "get_subscriptions" } })["success"].boolValue()) << "guests have none";
    signIn();
    // 6 threads at 4 per page: page 1 holds 4, and page 2 holds the other 2.
    auto reply = forum({ { "cmd", "get_subscriptions" }, { "page", "1" }, { "perpage", "4" }, { "previewtype", "2" } });
    ASSERT_TRUE(reply["success"].boolValue()) << reply.toJson();
    EXPECT_EQ(reply["data"]["total_threads"].intValue(), 6);
    const auto& threads = reply["data"]["threads"];
    // Threads of one forum stand together, so the client's sections follow the forums.
    EXPECT_EQ(texts(threads, "thread_id"), (std::vector<std::string> { "3", "4", "6", "5" }));
    EXPECT_EQ(texts(threads, "forum_title"),
        (std::vector<std::string> { "General Discussion", "Introductions", "Gear Talk", "Off Topic" }));
    EXPECT_EQ(threads[0]["new_posts"].intValue(), 1);

    auto second = forum({ { "cmd", "get_subscriptions" }, { "page", "2" }, { "perpage", "4" } });
    EXPECT_EQ(texts(second["data"]["threads"], "thread_id"), (std::vector<std::string> { "7", "8" }));

    EXPECT_TRUE(forum({ { "cmd", "unsubscribe_thread" }, { "threadid", "6" } })["success"].boolValue());
    // Dropping thread 6 lowers the total from 6 to 5.
    EXPECT_EQ(forum({ { "cmd", "get_subscriptions" } })["data"]["total_threads"].intValue(), 5);
}

TEST_F(SampleCommunityTest, ForumDataAnswersTheAskedForumsAndSkipsTheRest)
{
    // "x" is not a number and 99 is not a forum, so both are skipped; the rest keep the order they
    // were asked in.
    auto reply = forum({ { "cmd", "get_forum_data" }, { "forumids", "2,x,99,5,11" } });
    const auto& forums = reply["data"]["forums"];
    EXPECT_EQ(texts(forums, "id"), (std::vector<std::string> { "2", "5", "11" }));
    EXPECT_EQ(forums[0]["icon"].string(), "icon-camera.png");
    EXPECT_EQ(forums[1]["link"].string(), "https://www.example.org/");
    // A forum without an icon leaves the key out rather than sending it empty.
    EXPECT_FALSE(forums[2].has("icon"));
}

TEST_F(SampleCommunityTest, NewsSectionsPageTheirArticles)
{
    auto first = forum({ { "cmd", "get_cms_section" }, { "sectionid", "-1" }, { "perpage", "5" }, { "page", "1" } });
    ASSERT_TRUE(first["success"].boolValue()) << first.toJson();
    EXPECT_EQ(first["data"]["section_title"].string(), "Forum News");
    // 12 articles at 5 per page make pages of 5, 5 and 2.
    EXPECT_EQ(first["data"]["total_articles"].intValue(), 12);
    EXPECT_EQ(first["data"]["articles"].size(), 5u);
    // The article image is an absolute address under the forum's own URL.
    EXPECT_EQ(first["data"]["articles"][2]["image"].string(), forum_.forumURL() + "/images/avatar-demo.png");

    auto last = forum({ { "cmd", "get_cms_section" }, { "sectionid", "1" }, { "perpage", "5" }, { "page", "3" } });
    EXPECT_EQ(last["data"]["articles"].size(), 2u);

    auto sections = forum({ { "cmd", "get_cms_sections" } });
    EXPECT_EQ(texts(sections["data"]["sections"], "title"),
        (std::vector<std::string> { "Forum News", "Photo Stories", "Quiet Corner" }));
    // An unknown section fails rather than returning an empty list.
    EXPECT_FALSE(forum({ { "cmd", "get_cms_section" }, { "sectionid", "42" } })["success"].boolValue());
}

TEST_F(SampleCommunityTest, WhosOnlineCountsGuestsAndMarksTheAsker)
{
    auto guest = forum({ { "cmd", "online" } });
    EXPECT_EQ(guest["data"]["num_guests"].intValue(), 3);
    EXPECT_EQ(texts(guest["data"]["users"], "username"), (std::vector<std::string> { "demo", "Marta", "Priya" }));
    EXPECT_FALSE(guest["data"]["users"][0].has("me"));

    signIn();
    auto member = forum({ { "cmd", "online" } });
    // Once signed in, the asker is "demo", the first user, and is marked as me.
    EXPECT_TRUE(member["data"]["users"][0]["me"].boolValue());
}

TEST_F(SampleCommunityTest, RegistrationAsksForABirthdayAndKeepsNoPassword)
{
    auto form = forum({ { "cmd", "register" } });
    EXPECT_TRUE(form["data"]["birthday"].boolValue());
    EXPECT_NE(form["data"]["rules"].string().find("Be <b>kind</b>"), std::string::npos);

    auto done = forum({ { "cmd", "register" }, { "username", "newbie" }, { "password_md5", "331659BD4ACEFF86FE9DF3DD6D6A4515" },
        { "email", "newbie@example.com" }, { "timezone", "-3" }, { "timezoneoffset", "-3" },
        { "timezone_name", "America/St_Johns" }, { "birthday", "07/04/1980" } });
    ASSERT_TRUE(done["success"].boolValue()) << done.toJson();
    EXPECT_TRUE(done["data"]["emailverify"].boolValue());

    // "NEWBIE" is refused after "newbie", so names are compared regardless of case; "demo" already
    // exists.
    auto again = forum({ { "cmd", "register" }, { "username", "NEWBIE" }, { "password", "x" }, { "email", "a@b.c" } });
    EXPECT_FALSE(again["success"].boolValue());
    EXPECT_FALSE(forum({ { "cmd", "register" }, { "username", "demo" }, { "password", "x" }, { "email", "a@b.c" } })["success"]
                     .boolValue());

    forum_.withDatabase([](sample::SampleDatabase& db) {
        SQLite::Statement row(db.connection(), "SELECT password_field, timezone, birthday FROM registrations");
        // Reads the first row only; it records which password field was sent, not the password
        // itself.
        ASSERT_TRUE(row.executeStep());
        EXPECT_EQ(row.getColumn(0).getString(), "password_md5");
        EXPECT_EQ(row.getColumn(1).getInt(), -3);
        EXPECT_EQ(row.getColumn(2).getString(), "07/04/1980");
    });
}

}
