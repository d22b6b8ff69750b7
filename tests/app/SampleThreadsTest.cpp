// The sample forum's thread commands over loopback HTTP, and its text forms.

#include "SampleText.h"
#include "SampleVisitorFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sample::SampleText;

// Adds thread lookups to the visitor fixture. Its forum() sends a command as the fixture's one
// visitor, whose sign-in carries from call to call within a test, as the sign-in and logout steps
// below rely on.
class SampleThreadsTest : public cqtest::SampleVisitorFixture {
protected:
    // A thread of a forum's list, by its title.
    std::string threadID(const std::string& forumID, const std::string& title)
    {
        // Searches only the threads that one get_forum reply lists. A missing title records a
        // failure and returns an empty id, which later requests then fail on.
        const auto reply = forum({ { "cmd", "get_forum" }, { "forumid", forumID } });
        for (const auto& thread : reply["data"]["threads"].items()) {
            if (thread["thread_title"].stringValue() == title)
                return thread["thread_id"].stringValue();
        }
        ADD_FAILURE() << "no thread " << title;
        return {};
    }

    // Page and per-page go as strings. The page the forum actually chose comes back in data.page,
    // which can differ from the one asked for.
    kit::Value page(const std::string& thread, const std::string& page, const std::string& perPage = "20")
    {
        return forum({ { "cmd", "get_thread" }, { "threadid", thread }, { "perpage", perPage }, { "page", page } });
    }
};

TEST_F(SampleThreadsTest, JumpsLandOnTheFirstUnreadOrTheLastPostAndReadingMovesTheMark)
{
    // The sign-in matters, because the read mark checked here belongs to the demo account.
    signIn();
    const std::string lenses = threadID("21", "The big lens thread: ask anything");
    // The demo account stopped at the 47th post.
    auto first = page(lenses, "7571719");
    ASSERT_TRUE(first["success"].boolValue()) << first.toJson();
    const auto& data = first["data"];
    // 120 posts at 20 per page make 6 pages. Page 6 is the highest page any request below can land
    // on.
    EXPECT_EQ(data["total_posts"].intValue(), 120);
    EXPECT_EQ(data["page"].intValue(), 3);
    EXPECT_EQ(data["gotopostid"].stringValue(), data["posts"][7]["post_id"].stringValue());

    // Page 3 was read: the first unread post opens page 4, on its first post.
    auto next = page(lenses, "7571719")["data"];
    EXPECT_EQ(next["page"].intValue(), 4);
    EXPECT_EQ(next["gotopostid"].stringValue(), next["posts"][0]["post_id"].stringValue());
    // Going back does not move the mark back.
    page(lenses, "1");
    EXPECT_EQ(page(lenses, "7571719")["data"]["page"].intValue(), 5);

    // The last post, post 120, is the 20th on page 6, so gotopostid names index 19.
    auto last = page(lenses, "9999999")["data"];
    EXPECT_EQ(last["page"].intValue(), 6);
    EXPECT_EQ(last["gotopostid"].stringValue(), last["posts"][19]["post_id"].stringValue());
    // Read to its end, the thread's first unread post is its last.
    EXPECT_EQ(page(lenses, "7571719")["data"]["page"].intValue(), 6);

    // A post opens its own page; a page past the end is the last.
    const std::string post = last["posts"][3]["post_id"].stringValue();
    // Asking by postid instead of threadid opens the page that holds that post, and marks that
    // post in gotopostid.
    auto at = forum({ { "cmd", "get_thread" }, { "postid", post }, { "perpage", "20" } })["data"];
    EXPECT_EQ(at["page"].intValue(), 6);
    EXPECT_EQ(at["gotopostid"].stringValue(), post);
    EXPECT_EQ(page(lenses, "40")["data"]["page"].intValue(), 6);
}

TEST_F(SampleThreadsTest, PostsCarryTheirPosterPicturesAndDeletionAndProtectedThreadsAskForThePassword)
{
    const std::string sunset = threadID("22", "Sunset challenge: your best evening light");
    // signature 1 asks for each poster's signature, which the test then reads in sig. This test
    // never signs in, so everything is seen as a guest.
    auto reply = forum({ { "cmd", "get_thread" }, { "threadid", sunset }, { "perpage", "15" }, { "page", "1" }, { "signature", "1" } });
    const auto& posts = reply["data"]["posts"];
    ASSERT_EQ(posts.size(), 15u) << reply.toJson();
    EXPECT_EQ(posts[0]["username"].stringValue(), "Marta");
    EXPECT_EQ(posts[0]["sig"].stringValue(), "<i>Light is everything.</i>");
    EXPECT_EQ(posts[0]["images"].size(), 1u);
    // Pictures are reported as absolute addresses built on the forum's own URL.
    EXPECT_EQ(posts[0]["cq_images"][0]["img"].stringValue(), forum_.forumURL() + "/images/sunset.png");
    // quotable turns the stored picture back into an IMG code, with that same absolute address.
    EXPECT_EQ(posts[1]["quotable"].stringValue(), "Challenge accepted!\n[IMG]" + forum_.forumURL()
            + "/images/pier.png[/IMG]\nThe old pier, ten minutes after the sun went down.");
    // The deleted post still tells who deleted it and why, though a guest gets its text empty.
    EXPECT_TRUE(posts[6]["deleted"].boolValue());
    EXPECT_EQ(posts[6]["del_username"].stringValue(), "Marta");
    EXPECT_EQ(posts[6]["del_reason"].stringValue(), "Advertising");
    EXPECT_EQ(posts[6]["text"].stringValue(), "") << "only moderators read a deleted post";

    // Without the password, thread 9 answers with code 54. Sending the password opens it.
    auto locked = forum({ { "cmd", "get_thread" }, { "threadid", "9" } });
    EXPECT_EQ(locked["code"].intValue(), 54);
    EXPECT_TRUE(forum({ { "cmd", "get_thread" }, { "threadid", "9" }, { "password", "letmein" } })["success"].boolValue());
}

TEST_F(SampleThreadsTest, ADeletedPostShowsNothingOfWhatItSaidButToModerators)
{
    const std::string sunset = threadID("22", "Sunset challenge: your best evening light");
    signIn();
    // The post carries both a picture and words, so the test can check that neither is shown once
    // it is deleted.
    auto reply = forum({ { "cmd", "post_reply" }, { "threadid", sunset }, { "message", "[IMG]https://e.org/mine.png[/IMG] secret words" } });
    const std::string mine = reply["data"]["postid"].stringValue();
    ASSERT_TRUE(forum({ { "cmd", "delete_post" }, { "postid", mine } })["success"].boolValue());

    // Fetches the post by its id at one per page each time it is called, so each viewer gets a
    // reply of their own.
    const auto post = [&] { return forum({ { "cmd", "get_thread" }, { "postid", mine }, { "perpage", "1" } })["data"]["posts"][0]; };
    // Its poster and a guest see only that it was deleted.
    for (const auto* who : { "demo", "guest" }) {
        const auto record = post();
        ASSERT_EQ(record["post_id"].stringValue(), mine) << who;
        EXPECT_TRUE(record["deleted"].boolValue()) << who;
        for (const auto* key : { "text", "quotable", "edittext" }) {
            EXPECT_EQ(record[key].stringValue(), "") << who << " " << key;
        }
        EXPECT_FALSE(record.has("cq_images")) << who;
        forum({ { "cmd", "logout" } });
    }
    // Signed in as the moderator, the same post shows its words and its picture's address.
    ASSERT_TRUE(forum({ { "cmd", "login" }, { "username", "Marta" }, { "password", "sample-mod" } })["success"].boolValue());
    const auto moderated = post();
    EXPECT_NE(moderated["quotable"].stringValue().find("secret words"), std::string::npos);
    EXPECT_EQ(moderated["cq_images"][0]["img"].stringValue(), "https://e.org/mine.png");
}

TEST_F(SampleThreadsTest, RepliesEditsLikesAndSubscriptionsAreKept)
{
    const std::string sunset = threadID("22", "Sunset challenge: your best evening light");
    // A guest's reply is turned away with requires_authentication rather than stored.
    EXPECT_TRUE(forum({ { "cmd", "post_reply" }, { "threadid", sunset }, { "message", "Hi" } })["requires_authentication"].boolValue());
    signIn();
    // Answers post index 1 by its postid. The quote code becomes a quote block, while < and & are
    // escaped and [B] becomes bold.
    auto reply = forum({ { "cmd", "post_reply" }, { "postid", page(sunset, "1")["data"]["posts"][1]["post_id"].stringValue() },
        { "message", "[QUOTE=\"Olaf;2\"]Challenge accepted![/QUOTE]\n\nMe <too> & [B]more[/B]" }, { "poststarttime", "1700000000" } });
    ASSERT_TRUE(reply["success"].boolValue()) << reply.toJson();
    const std::string mine = reply["data"]["postid"].stringValue();
    // 15 seeded posts plus this one make 16. At 15 per page, the last page is page 2, and it holds
    // only this post.
    auto last = page(sunset, "9999999", "15")["data"];
    EXPECT_EQ(last["total_posts"].intValue(), 16);
    const auto& post = last["posts"][0];
    EXPECT_EQ(post["post_id"].stringValue(), mine);
    EXPECT_EQ(post["text"].stringValue(),
        "<div class=\"quotedRoot\"><b>Olaf wrote:</b><br/>Challenge accepted!</div>Me &lt;too&gt; &amp; <b>more</b>");
    EXPECT_TRUE(post["canedit"].boolValue());
    // canlike is false because the viewer wrote this post.
    EXPECT_FALSE(post["canlike"].boolValue()) << "nobody likes their own post";

    EXPECT_TRUE(forum({ { "cmd", "post_edit" }, { "postid", mine }, { "message", "Edited" } })["success"].boolValue());
    // Editing another member's first post is refused. The edit of demo's own post shows up on page
    // 2.
    EXPECT_FALSE(forum({ { "cmd", "post_edit" }, { "postid", page(sunset, "1")["data"]["posts"][0]["post_id"].stringValue() },
                           { "message", "Not mine" } })["success"].boolValue());
    EXPECT_EQ(page(sunset, "2", "15")["data"]["posts"][0]["text"].stringValue(), "Edited");

    // A like counts once and a second takes it back.
    const std::string first = page(sunset, "1")["data"]["posts"][0]["post_id"].stringValue();
    // The first like counts demo as a liker. The second like on the same post takes it back, so
    // likes reads false again.
    ASSERT_TRUE(forum({ { "cmd", "like" }, { "postid", first } })["success"].boolValue());
    auto liked = page(sunset, "1")["data"]["posts"][0];
    EXPECT_TRUE(liked["likes"].boolValue());
    EXPECT_EQ(liked["likesusers"].stringValue(), "demo");
    forum({ { "cmd", "like" }, { "postid", first } });
    EXPECT_FALSE(page(sunset, "1")["data"]["posts"][0]["likes"].boolValue());

    EXPECT_TRUE(forum({ { "cmd", "subscribe_thread" }, { "threadid", sunset } })["success"].boolValue());
    EXPECT_TRUE(page(sunset, "1")["data"]["subscribed"].boolValue());
    EXPECT_TRUE(forum({ { "cmd", "report" }, { "postid", first }, { "reason", "Spam" } })["success"].boolValue());
    // get_post with type facebook gives the post's thread id and the thread's picture address.
    auto shared = forum({ { "cmd", "get_post" }, { "postid", first }, { "type", "facebook" } })["data"];
    EXPECT_EQ(shared["thread_id"].stringValue(), sunset);
    EXPECT_EQ(shared["image"].stringValue(), forum_.forumURL() + "/images/sunset.png");

    // Deleting one's own later post leaves the thread.
    EXPECT_TRUE(forum({ { "cmd", "delete_post" }, { "threadid", sunset }, { "postid", mine } })["success"].boolValue());
    EXPECT_TRUE(page(sunset, "2", "15")["data"]["posts"][0]["deleted"].boolValue());
}

TEST_F(SampleThreadsTest, NoActionReachesADeletedThreadOrALockedForumsThread)
{
    // The street lens thread (6) has a poll and takes votes; Marta wrote its post 11.
    const auto run = [this](const char* sql) { forum_.withDatabase([&](sample::SampleDatabase& db) { return db.connection().exec(sql); }); };
    // Each condition has one statement that sets it up and one that undoes it. The locked forum
    // condition moves thread 6 to forum 4 and then back to forum 21.
    const struct {
        const char* name;
        const char* change;
        const char* undo;
    } conditions[] = {
        { "deleted", "INSERT INTO deleted_threads (thread_id, reason) VALUES (6, '')", "DELETE FROM deleted_threads" },
        { "locked forum", "UPDATE threads SET forum_id = 4 WHERE id = 6", "UPDATE threads SET forum_id = 21 WHERE id = 6" },
    };
    signIn();
    for (const auto& condition : conditions) {
        // The reply is posted before the change is applied, so the edit and delete below have one
        // of the member's own posts to try on.
        const auto mine = forum({ { "cmd", "post_reply" }, { "threadid", "6" }, { "message", "Mine" } })["data"]["postid"].stringValue();
        ASSERT_FALSE(mine.empty());
        run(condition.change);

        // Every action reaches thread 6 either directly or through post 11 or the member's own
        // post, and each one must be refused.
        const httplib::Params actions[] = {
            { { "cmd", "post_reply" }, { "threadid", "6" }, { "message", "Hi" } },
            { { "cmd", "post_reply" }, { "postid", "11" }, { "message", "Hi" } },
            { { "cmd", "post_edit" }, { "postid", mine }, { "message", "Changed" } },
            { { "cmd", "delete_post" }, { "postid", mine } },
            { { "cmd", "like" }, { "postid", "11" } },
            { { "cmd", "report" }, { "postid", "11" }, { "reason", "Spam" } },
            { { "cmd", "subscribe_thread" }, { "threadid", "6" } },
            { { "cmd", "digg_topic" }, { "threadid", "6" } },
            { { "cmd", "vote_poll" }, { "threadid", "6" }, { "options", "1" } },
            { { "cmd", "get_post" }, { "postid", "11" } },
        };
        for (const auto& action : actions) {
            EXPECT_FALSE(forum(action)["success"].boolValue()) << condition.name << ": " << action.find("cmd")->second;
        }
        // Marking everything read leaves the thread as it was.
        ASSERT_TRUE(forum({ { "cmd", "mark_read" } })["success"].boolValue());
        // After mark_read, user 1 must have no read row for thread 6.
        const int marked = forum_.withDatabase([](sample::SampleDatabase& db) {
            return db.connection().execAndGet("SELECT count(*) FROM thread_reads WHERE user_id = 1 AND thread_id = 6").getInt();
        });
        EXPECT_EQ(marked, 0) << condition.name;
        // After the undo, a like on post 11 succeeds again, which shows that the refusals came
        // from the condition.
        run(condition.undo);
        EXPECT_TRUE(forum({ { "cmd", "like" }, { "postid", "11" } })["success"].boolValue()) << condition.name << " undone";
    }
    // Marking forum 4 read is refused.
    EXPECT_FALSE(forum({ { "cmd", "mark_read" }, { "forumid", "4" } })["success"].boolValue());
}

TEST_F(SampleThreadsTest, TheModeratorClosesSticksAndUndeletesFromTheThread)
{
    const std::string sunset = threadID("22", "Sunset challenge: your best evening light");
    ASSERT_TRUE(forum({ { "cmd", "login" }, { "username", "Marta" }, { "password", "sample-mod" } })["success"].boolValue());
    auto data = page(sunset, "1")["data"];
    // The mod field is a bit mask, and for the moderator the test checks only that bit 0x20 is
    // set.
    EXPECT_NE(data["mod"].intValue() & 0x20, 0);
    const std::string removed = data["posts"][6]["post_id"].stringValue();
    ASSERT_TRUE(data["posts"][6]["deleted"].boolValue());

    // Each of the four operations is accepted in turn. The sequence ends unlocked, which is why
    // the thread is locked once more before the reply is tried.
    for (const auto* what : { "lock", "stick", "unlock", "unstick" }) {
        EXPECT_TRUE(forum({ { "cmd", "moderation" }, { "threadid", sunset }, { "do", what } })["success"].boolValue()) << what;
    }
    EXPECT_TRUE(forum({ { "cmd", "moderation" }, { "threadid", sunset }, { "do", "lock" } })["success"].boolValue());
    EXPECT_FALSE(forum({ { "cmd", "post_reply" }, { "threadid", sunset }, { "message", "Late" } })["success"].boolValue())
        << "a closed thread takes no replies";
    data = page(sunset, "1")["data"];
    EXPECT_FALSE(data["canpost"].boolValue());
    // Once the thread is locked, only 0x10 of the bits 0x30 is set.
    EXPECT_EQ(data["mod"].intValue() & 0x30, 0x10) << "it can be opened again";
    // Restores the deleted post at index 6 by its id, so page 1 shows it as no longer deleted.
    EXPECT_TRUE(forum({ { "cmd", "moderation" }, { "threadid", sunset }, { "do", "undeleteposts" }, { "postids", removed } })["success"].boolValue());
    EXPECT_FALSE(page(sunset, "1")["data"]["posts"][6]["deleted"].boolValue());
}

TEST_F(SampleThreadsTest, ThreadWebLinksServeTheThreadAsAPage)
{
    // The markup guide's in-forum link, a post's link and the other
    // platforms' forms all show the thread; its title is escaped text.
    for (const char* address : { "/forum/showthread.php?t=5", "/forum/viewtopic.php?t=5", "/forum/showthread.php?tid=5",
             "/forum/threads/5/", "/forum/index.php?/topic/5-/", "/forum/index.php?/topic/5-/page__view__findpost__p__40",
             "/forum/announcement.php?f=1", "/forum/announcements.php?aid=1" }) {
        // Each address is one of the link forms for thread 5 or for an announcement. Each must
        // give a 200 HTML page with a title and at least one post block.
        auto result = client_->Get(address);
        ASSERT_TRUE(result) << address;
        EXPECT_EQ(result->status, 200) << address;
        EXPECT_NE(result->get_header_value("Content-Type").find("text/html"), std::string::npos);
        EXPECT_NE(result->body.find("<title>"), std::string::npos);
        EXPECT_NE(result->body.find("<div class=\"post\" id=\"post"), std::string::npos) << result->body;
    }
    // The post id and title come from the command reply. They are then looked for in the page that
    // a showthread link by post id serves.
    const auto guide = forum({ { "cmd", "get_thread" }, { "threadid", "5" }, { "perpage", "1" } });
    const std::string postID = guide["data"]["posts"][0]["post_id"].stringValue();
    const std::string title = guide["data"]["title"].stringValue();
    auto byPost = client_->Get("/forum/showthread.php?p=" + postID);
    ASSERT_TRUE(byPost);
    EXPECT_EQ(byPost->status, 200);
    EXPECT_NE(byPost->body.find("id=\"post" + postID + "\""), std::string::npos);
    EXPECT_NE(byPost->body.find("<title>" + title + "</title>"), std::string::npos) << byPost->body;

    for (const char* address : { "/forum/showthread.php?t=999999", "/forum/showthread.php?p=999999", "/forum/viewtopic.php?t=x",
             "/forum/threads/999999/", "/forum/index.php?/forums/5-/", "/forum/announcement.php?f=2" }) {
        // Unknown ids, an id that is not a number, and a forum-list address each give a 404 that
        // is still a whole HTML page.
        auto missing = client_->Get(address);
        ASSERT_TRUE(missing) << address;
        EXPECT_EQ(missing->status, 404) << address;
        EXPECT_NE(missing->body.find("</html>"), std::string::npos);
    }
    // A page is a guest's view: a protected forum's thread stays closed.
    for (const char* address : { "/forum/showthread.php?t=9", "/forum/threads/9/", "/forum/announcement.php?f=4" }) {
        // Thread 9, its threads/ form and the announcement of forum 4 are refused with 403.
        auto locked = client_->Get(address);
        ASSERT_TRUE(locked) << address;
        EXPECT_EQ(locked->status, 403) << address;
    }
}

TEST(SampleTextTest, PostsAreWrittenInBracketCodesAndStoredAsEscapedHTML)
{
    struct Case {
        std::string message;
        std::string html;
    };
    // The cases show, in order, that typed HTML is escaped before bracket codes are applied and
    // that codes match in any letter case. They show that nested quotes get the quoted1 class and
    // that & in a link address is escaped. Links and pictures with the javascript: and file:
    // schemes stay as literal text, and an unclosed quote is closed at the end.
    const Case cases[] = {
        { "Hi <b>&\n[B]bold[/B] [i]it[/I]", "Hi &lt;b&gt;&amp;<br/><b>bold</b> <i>it</i>" },
        { "[QUOTE=\"Olaf;12\"]\nOne [quote=Marta]two[/quote][/QUOTE]\n\nMine",
            "<div class=\"quotedRoot\"><b>Olaf wrote:</b><br/>One <div class=\"quoted1\"><b>Marta wrote:</b><br/>two</div></div>Mine" },
        { "[URL=https://e.org/a?x=1&y=2]site[/URL] [url]http://e.org[/url]",
            "<a href=\"https://e.org/a?x=1&amp;y=2\">site</a> <a href=\"http://e.org\">http://e.org</a>" },
        { "[URL=javascript:alert(1)]x[/URL] [IMG]file:///etc/passwd[/IMG] [IMG]https://e.org/p.png[/IMG]",
            "[URL=javascript:alert(1)]x[/URL] [IMG]file:///etc/passwd[/IMG] <img src=\"https://e.org/p.png\"/>" },
        { "[QUOTE]never closed", "<div class=\"quotedRoot\">never closed</div>" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SampleText::postHTML(c.message), c.html) << c.message;
    }
    // What a quote starts from leaves the quotes out and reads the entities.
    EXPECT_EQ(SampleText::quotable("<div class=\"quotedRoot\"><b>Olaf wrote:</b><br/>x<div class=\"quoted1\">y</div></div>"
                                   "Fish &amp; chips &euro;5<br/><a href=\"https://e.org\">site</a>"),
        "Fish & chips \xE2\x82\xAC" "5\n[URL=https://e.org]site[/URL]");
    // A list's preview shows the text as it was typed, every entity read as
    // a forum reads it for a plain text; only a tag that stands between
    // words parts them.
    const std::pair<const char*, const char*> previews[] = {
        { "Line &lt;two&gt; &amp; &quot;more&quot;<br/>&copy;", "Line <two> & \"more\" \u00A9" },
        { "About post #118&hellip; &#8364;5, &#x2026;&Eacute;t&eacute;", "About post #118\u2026 \u20AC" "5, \u2026\u00C9t\u00E9" },
        { "&bogus; &#0; &#xD800; &amp", "&bogus; &#0; &#xD800; &amp" },
        { "Thank you, <i>Marta</i>! Will do.", "Thank you, Marta! Will do." },
        { "The <a href=\"https://e.org\">35mm</a>.", "The 35mm." },
        { "one<br/>two<div>three</div>four<img src=\"x\"/>five", "one two three four five" },
    };
    // Named and numeric entities are decoded, while unknown or invalid ones stay as they are: an
    // unknown name, &#0;, a surrogate code and a missing semicolon. Inline tags are dropped with
    // nothing in their place, while br, div and img become a single space.
    for (const auto& [html, preview] : previews) {
        EXPECT_EQ(SampleText::plainText(html), preview) << html;
    }
}

}
