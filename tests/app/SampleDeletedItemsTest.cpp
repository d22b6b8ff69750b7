// Deleted threads and posts in the sample forum's lists, counts and
// announcements, over loopback HTTP: a moderator sees them as before,
// members and guests see nothing of them.

#include "SampleMembersFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class SampleDeletedItemsTest : public cqtest::SampleMembersFixture {
protected:
    struct Visitor {
        const char* name;
        std::string cookie;
        bool moderator;
        bool member;
    };

    std::vector<Visitor> visitors()
    {
        return { { "moderator", signIn("Marta", "sample-mod"), true, true }, { "member", demo(), false, true },
            { "guest", "", false, false } };
    }

    void run(const std::string& sql)
    {
        forum_->withDatabase([&](sample::SampleDatabase& db) { return db.connection().exec(sql); });
    }

    // The record of a thread in a list, or null when it is not listed.
    static kit::Value find(const kit::Value& threads, const std::string& key, const std::string& id)
    {
        for (const auto& thread : threads.items()) {
            if (thread[key].stringValue() == id)
                return thread;
        }
        return {};
    }
};

TEST_F(SampleDeletedItemsTest, ADeletedThreadLeavesListsCountsAndAnnouncementsButForModerators)
{
    start();
    // Thread 3 has news for its subscribers (demo, and Marta here); thread 1
    // is the announcement of forum 1 and carries news article 1.
    run("INSERT INTO subscriptions (user_id, thread_id, new_posts) VALUES (2, 3, 1)");
    run("INSERT INTO deleted_threads (thread_id, reason) VALUES (3, ''), (1, '')");
    for (const auto& v : visitors()) {
        SCOPED_TRACE(v.name);
        const bool sees = v.moderator;
        auto list = send({ { "cmd", "get_forum" }, { "forumid", "1" } }, v.cookie)["data"];
        EXPECT_EQ(find(list["threads"], "thread_id", "3").isNil(), !sees);
        EXPECT_EQ(list["total_threads"].intValue(), static_cast<int>(list["threads"].size()));
        EXPECT_EQ(find(list["announcements"], "announcement_id", "1").isNil(), !sees);

        for (const httplib::Params& announcement : { httplib::Params { { "cmd", "get_announcement" }, { "forumid", "1" } },
                 httplib::Params { { "cmd", "get_announcement" }, { "forumid", "1" }, { "announcementid", "1" } } }) {
            EXPECT_EQ(send(announcement, v.cookie)["success"].boolValue(), sees) << announcement.size();
        }

        auto news = send({ { "cmd", "get_cms_section" }, { "sectionid", "1" }, { "perpage", "20" } }, v.cookie)["data"];
        EXPECT_EQ(find(news["articles"], "articleid", "1").isNil(), !sees);
        EXPECT_EQ(news["total_articles"].intValue(), static_cast<int>(news["articles"].size()));

        if (!v.member)
            continue;
        auto subscriptions = send({ { "cmd", "get_subscriptions" }, { "perpage", "20" } }, v.cookie);
        EXPECT_EQ(find(subscriptions["data"]["threads"], "thread_id", "3").isNil(), !sees);
        EXPECT_EQ(subscriptions["data"]["total_threads"].intValue(), static_cast<int>(subscriptions["data"]["threads"].size()));
        // Thread 3 was each member's one subscription with news.
        EXPECT_EQ(subscriptions["sub_notices"].intValue(), sees ? 1 : 0);
        const httplib::Params launcher = { { "cmd", "get_new_updates" }, { "username", v.moderator ? "Marta" : "demo" },
            { "password", v.moderator ? "sample-mod" : "sample-pass" } };
        EXPECT_EQ(send(launcher)["data"]["sub_notices"].intValue(), sees ? 1 : 0);
        EXPECT_EQ(send({ { "cmd", "get_forum_data" }, { "forumids", "1" } }, v.cookie)["data"]["forums"][0]["new"].boolValue(), sees);

        // Once a member has read all they may read, no forum is new to them.
        ASSERT_TRUE(send({ { "cmd", "mark_read" } }, v.cookie)["success"].boolValue());
        auto index = send({ { "cmd", "get_forum" }, { "index", "1" } }, v.cookie)["data"]["forums"];
        EXPECT_FALSE(find(index, "id", "1")["new"].boolValue());
    }
}

TEST_F(SampleDeletedItemsTest, ASubscribedThreadOfAProtectedForumIsListedOnceThatForumIsUnlocked)
{
    start();
    run("INSERT INTO subscriptions (user_id, thread_id) VALUES (1, 9)");
    const std::string member = demo();
    const auto listed = [&] {
        auto data = send({ { "cmd", "get_subscriptions" }, { "perpage", "20" } }, member)["data"];
        EXPECT_EQ(data["total_threads"].intValue(), static_cast<int>(data["threads"].size()));
        return !find(data["threads"], "thread_id", "9").isNil();
    };
    EXPECT_FALSE(listed());
    // The unlock is kept by a cookie of its own, beside the session's.
    auto result = client_->Post("/forum/colloquo/request.php", httplib::Headers { { "Cookie", member } },
        httplib::Params { { "cmd", "get_forum" }, { "forumid", "4" }, { "password", "letmein" } });
    ASSERT_TRUE(result);
    const std::string unlock = result->get_header_value("Set-Cookie");
    ASSERT_FALSE(unlock.empty());
    const std::string both = member + "; " + unlock.substr(0, unlock.find(';'));
    auto data = send({ { "cmd", "get_subscriptions" }, { "perpage", "20" } }, both)["data"];
    EXPECT_FALSE(find(data["threads"], "thread_id", "9").isNil());
    EXPECT_FALSE(listed()) << "the unlock belongs to the visitor that gave the password";
}

TEST_F(SampleDeletedItemsTest, ListPreviewsShowOnlyPostsTheVisitorMayRead)
{
    start();
    // Thread 4 (Marta's, in forum 11): its first post deleted, and a deleted
    // last post, the forum's newest, with a picture; posts 8 and 9 stay.
    run("INSERT INTO deleted_posts (post_id, reason) VALUES (7, '')");
    run("INSERT INTO posts (thread_id, poster_id, posted, html) SELECT 4, 3, max(posted) + 60, 'Secret words' FROM posts");
    run("INSERT INTO deleted_posts (post_id, reason) SELECT max(id), '' FROM posts");
    run("INSERT INTO attachments (post_id, picture) SELECT max(id), 'boats' FROM posts");
    run("INSERT OR IGNORE INTO subscriptions (user_id, thread_id) VALUES (2, 4)");

    const struct {
        const char* previewType;
        const char* deletedWords;
    } previews[] = { { "1", "live by the sea" }, { "2", "Secret words" } };
    for (const auto& v : visitors()) {
        const httplib::Params byTitle = { { "cmd", "search" }, { "query", "harbour town" }, { "titleonly", "1" } };
        const std::string search = send(byTitle, v.cookie)["data"]["searchid"].stringValue();
        ASSERT_FALSE(search.empty()) << v.name;
        for (const auto& preview : previews) {
            std::vector<std::pair<std::string, httplib::Params>> lists = {
                { "forum", { { "cmd", "get_forum" }, { "forumid", "11" } } },
                { "search", byTitle },
                { "member's threads", { { "cmd", "search_finduser" }, { "userid", "2" }, { "starteronly", "1" }, { "perpage", "50" } } },
            };
            // A guest pages a search by a cookie of its own, which this fixture does not keep.
            if (v.member) {
                lists.push_back({ "search page", { { "cmd", "search_searchid" }, { "searchid", search } } });
                lists.push_back({ "subscriptions", { { "cmd", "get_subscriptions" }, { "perpage", "20" } } });
            }
            for (auto& [what, fields] : lists) {
                SCOPED_TRACE(std::string(v.name) + ", " + what + ", preview type " + preview.previewType);
                fields.emplace("previewtype", preview.previewType);
                const auto record = find(send(fields, v.cookie)["data"]["threads"], "thread_id", "4");
                ASSERT_FALSE(record.isNil());
                const std::string text = record["thread_preview"].stringValue();
                EXPECT_EQ(text.find(preview.deletedWords) != std::string::npos, v.moderator) << text;
                EXPECT_FALSE(text.empty());
                EXPECT_EQ(record["attach"].boolValue(), v.moderator) << "the only picture is in the deleted post";
            }
        }
        // Only the deleted post is of the last day.
        const auto today = send({ { "cmd", "search_getnew" }, { "days", "1" }, { "perpage", "50" } }, v.cookie)["data"]["threads"];
        EXPECT_EQ(find(today, "thread_id", "4").isNil(), !v.moderator) << v.name;
    }
}

}
