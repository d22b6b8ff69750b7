/*
 * Drives the forum's profile, album, private message and moderation commands over loopback HTTP,
 * as form posts and multipart uploads to one request endpoint. Each test builds a new forum in
 * SetUp, signs members in to get session cookies, sends commands and reads the JSON replies
 * through reply(). Some checks read the forum's SQLite tables directly through count() to see what
 * a command stored. Steps within a test depend on each other, for example a ban or a thread move
 * is looked up in the database right after it was made.
 */
#include "ModerationCommands.h"
#include "SampleForum.h"

#include "kit/base/Base64.h"
#include "kit/base/Json.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using sample::SampleForum;

// 16 bytes, with the length given explicitly so the embedded NUL bytes stay part of the string.
// The uploads send it, and the files served back must match it byte for byte.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// The sample forum's profile, album, message and moderation commands over
// loopback HTTP, as the client sends them.
class SampleProfileModerationTest : public testing::Test {
protected:
    // start(0) lets the server pick its port, and the client is then bound to whatever port()
    // reports.
    void SetUp() override
    {
        forum_ = std::make_unique<SampleForum>();
        forum_->start(0);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", forum_->port());
        // httplib gives up after 5 s; a sign-in on a loaded machine may take longer, never half a minute.
        client_->set_read_timeout(30, 0);
    }

    // A missing result or a body that is not JSON records a test failure and returns a default
    // Value, so the test carries on and its later checks fail on that value.
    kit::Value reply(const httplib::Result& result)
    {
        if (!result) {
            ADD_FAILURE() << "no reply";
            return {};
        }
        auto parsed = kit::Json::parse(result->body);
        EXPECT_TRUE(parsed) << result->body;
        return parsed.value_or(kit::Value());
    }

    // The Cookie header is added only when a cookie is given, so an empty cookie sends the command
    // as a guest.
    kit::Value send(const httplib::Params& fields, const std::string& cookie = {})
    {
        httplib::Headers headers;
        if (!cookie.empty())
            headers.emplace("Cookie", cookie);
        return reply(client_->Post("/forum/colloquo/request.php", headers, fields));
    }

    // Multipart form data is needed for file fields. Items with an empty file name and content
    // type act as plain fields such as cmd. The Cookie header is always sent here.
    kit::Value upload(const httplib::MultipartFormDataItems& items, const std::string& cookie)
    {
        return reply(client_->Post("/forum/colloquo/request.php", { { "Cookie", cookie } }, items));
    }

    // The session cookie of a member who signed in.
    std::string signIn(const std::string& name, const std::string& password)
    {
        // Besides returning the cookie, this checks that the reply reports authenticated. Only the
        // name=value part of Set-Cookie before the first ';' is kept. Without a ';', find returns
        // npos and the whole header is kept.
        auto result = client_->Post("/forum/colloquo/request.php",
            httplib::Params { { "cmd", "login" }, { "username", name }, { "password", password } });
        EXPECT_TRUE(result && reply(result)["data"]["authenticated"].boolValue()) << name;
        const std::string cookie = result ? result->get_header_value("Set-Cookie") : std::string();
        return cookie.substr(0, cookie.find(';'));
    }
    std::string demo() { return signIn("demo", "sample-pass"); }
    std::string moderator()
    {
        // The account is read from the database, then its name and password are pinned, so any
        // change to the seeded moderator fails here first.
        const auto [name, password] = forum_->withDatabase([](auto& db) { return sample::ModerationCommands::moderatorAccount(db); });
        EXPECT_EQ(name, "Marta");
        EXPECT_EQ(password, "sample-mod");
        return signIn(name, password);
    }

    // A text starting with |B64| is base64 after that 5-character prefix and is decoded. Any other
    // text is returned as it is. A failed decode returns a marker text, so the comparison that
    // follows fails visibly.
    static std::string unmarked(const kit::Value& value)
    {
        const std::string& text = value.string();
        if (text.rfind("|B64|", 0) != 0)
            return text;
        auto bytes = kit::base64Decode(text.substr(5));
        return bytes ? std::string(bytes->begin(), bytes->end()) : "(bad base64)";
    }

    // Runs the given SQL on the forum's database and returns the first column of its first row as
    // an int. Tests use it with SELECT count(*) to check what a command stored.
    int count(const std::string& sql)
    {
        return forum_->withDatabase([&sql](auto& db) {
            SQLite::Statement query(db.connection(), sql);
            query.executeStep();
            return query.getColumn(0).getInt();
        });
    }

    std::unique_ptr<SampleForum> forum_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(SampleProfileModerationTest, ProfilesShowTheirGroupsAndOnlyTheOwnOneTakesAnAvatar)
{
    // Without a cookie there is no own profile to return, and user 99 is not found either.
    EXPECT_FALSE(send({ { "cmd", "get_profile" } })["success"].boolValue()) << "a guest has no own profile";
    EXPECT_FALSE(send({ { "cmd", "get_profile" }, { "userid", "99" } })["success"].boolValue());

    const auto me = demo();
    auto own = send({ { "cmd", "get_profile" } }, me)["data"];
    EXPECT_EQ(unmarked(own["username"]), "demo");
    EXPECT_TRUE(own["avatar_upload"].boolValue());
    EXPECT_EQ(own["avatar_max_width"].intValue(), 100);
    EXPECT_FALSE(own["ban"].boolValue());
    // Demo's own profile has two field groups, and the second one holds the additional information
    // with the home town.
    ASSERT_EQ(own["groups"].size(), 2u);
    EXPECT_EQ(own["groups"][1]["name"].string(), "Additional Information");
    EXPECT_EQ(own["groups"][1]["values"][0]["value"].string(), "Harbour town");

    // Another member's profile offers no avatar upload and gives no width limit. Its ban flag
    // depends on the viewer, and only the moderator's request sets it.
    auto other = send({ { "cmd", "get_profile" }, { "userid", "3" } }, me)["data"];
    EXPECT_FALSE(other["avatar_upload"].boolValue());
    EXPECT_FALSE(other.has("avatar_max_width"));
    EXPECT_FALSE(other["ban"].boolValue()) << "only moderators may ban";
    EXPECT_TRUE(send({ { "cmd", "get_profile" }, { "userid", "3" } }, moderator())["data"]["ban"].boolValue());

    // A body that is not a picture is refused even though it carries a .png name and an image/png
    // type.
    EXPECT_FALSE(upload({ { "cmd", "upload_avatar", "", "" }, { "upload", "not a picture", "image.png", "image/png" } }, me)["success"].boolValue());
    ASSERT_TRUE(upload({ { "cmd", "upload_avatar", "", "" }, { "upload", kPng, "image.png", "image/png" } }, me)["success"].boolValue());
    const std::string url = send({ { "cmd", "get_profile" } }, me)["data"]["avatarurl"].string();
    // Served under the name of the file sent, as a forum serves uploads.
    ASSERT_NE(url.find("/forum/colloquo/pictures/"), std::string::npos) << url;
    EXPECT_TRUE(url.ends_with("/image.png")) << url;
    // The address is absolute, so only the part from /forum/ on is fetched, from the same loopback
    // server.
    auto picture = client_->Get(url.substr(url.find("/forum/")));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->body, kPng);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
}

TEST_F(SampleProfileModerationTest, AlbumsListPageAndTakeNewAlbumsAndPhotosFromTheirOwner)
{
    const auto me = demo();
    // Demo's first page at 10 per page holds both of their albums, and can_add is set because
    // these are the viewer's own albums.
    auto mine = send({ { "cmd", "get_albums" }, { "perpage", "10" }, { "page", "1" } }, me)["data"];
    EXPECT_TRUE(mine["can_add"].boolValue());
    EXPECT_EQ(mine["total_albums"].intValue(), 2);
    ASSERT_EQ(mine["albums"].size(), 2u);
    EXPECT_EQ(unmarked(mine["albums"][0]["title"]), "Harbour Walks");
    EXPECT_EQ(mine["albums"][0]["photo_count"].string(), "2");
    EXPECT_EQ(mine["albums"][1]["cover_url"].string().find("/images/lens.png") != std::string::npos, true);

    // For member 2, page 2 at one album per page comes back empty and cannot be added to by demo.
    auto hers = send({ { "cmd", "get_albums" }, { "userid", "2" }, { "perpage", "1" }, { "page", "2" } }, me)["data"];
    EXPECT_FALSE(hers["can_add"].boolValue());
    EXPECT_EQ(hers["albums"].size(), 0u);

    // A title of only spaces is refused, while a real title raises demo's album count from 2 to 3.
    EXPECT_FALSE(send({ { "cmd", "create_album" }, { "title", "  " } }, me)["success"].boolValue());
    ASSERT_TRUE(send({ { "cmd", "create_album" }, { "title", "Street" } }, me)["success"].boolValue());
    EXPECT_EQ(send({ { "cmd", "get_albums" } }, me)["data"]["total_albums"].intValue(), 3);

    auto photos = send({ { "cmd", "get_photos" }, { "albumid", "1" } }, me)["data"];
    EXPECT_TRUE(photos["can_add_photo"].boolValue());
    ASSERT_EQ(photos["photos"].size(), 2u);
    EXPECT_EQ(unmarked(photos["photos"][0]["caption"]), "The harbour at six");
    // Album 3 is not demo's, so get_photos refuses it without a userid. With member 2's userid it
    // answers, but photos cannot be added.
    EXPECT_FALSE(send({ { "cmd", "get_photos" }, { "albumid", "3" } }, me)["success"].boolValue()) << "album 3 is Marta's";
    EXPECT_FALSE(send({ { "cmd", "get_photos" }, { "userid", "2" }, { "albumid", "3" } }, me)["data"]["can_add_photo"].boolValue());

    EXPECT_FALSE(upload({ { "cmd", "upload_photo", "", "" }, { "albumid", "3", "", "" }, { "photo", kPng, "image.png", "image/png" } }, me)
                     ["success"].boolValue());
    // The file name has spaces, and the photo address checked below ends in pier_at_noon.png, with
    // underscores in their place.
    ASSERT_TRUE(upload({ { "cmd", "upload_photo", "", "" }, { "albumid", "1", "", "" }, { "photo", kPng, "pier at noon.png", "image/png" },
                           { "caption", "New one", "", "" } }, me)["success"].boolValue());
    photos = send({ { "cmd", "get_photos" }, { "albumid", "1" } }, me)["data"];
    ASSERT_EQ(photos["photos"].size(), 3u);
    EXPECT_EQ(unmarked(photos["photos"][2]["caption"]), "New one");
    // Its address ends in the file's name as it was sent: the picture is
    // known by it.
    const std::string photo = photos["photos"][2]["photo_url"].stringValue();
    EXPECT_TRUE(photo.ends_with("/pier_at_noon.png")) << photo;
    auto served = client_->Get(photo.substr(photo.find("/forum/")));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, kPng);
}

TEST_F(SampleProfileModerationTest, MessagesReachExistingMembersOnly)
{
    const auto me = demo();
    // One unknown name in the semicolon-separated recipient list is enough to refuse the whole
    // message.
    EXPECT_FALSE(send({ { "cmd", "send_pm" }, { "recipients", "Olaf; Nobody" }, { "title", "Hi" }, { "message", "x" } }, me)["success"].boolValue());
    ASSERT_TRUE(send({ { "cmd", "send_pm" }, { "recipients", "Olaf; Priya" }, { "title", "Hi" }, { "message", "<b>x</b>" } }, me)["success"].boolValue());
    // Each of the two recipients gets an unread inbox copy in folder 0, and owner 1 keeps a single
    // sent copy in folder -1.
    EXPECT_EQ(count("SELECT count(*) FROM private_messages WHERE title = 'Hi' AND folder_id = 0 AND unread = 1"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM private_messages WHERE title = 'Hi' AND folder_id = -1 AND owner_id = 1"), 1);
    // The <b> tags the member typed are not stored as markup in the html column.
    EXPECT_EQ(count("SELECT count(*) FROM private_messages WHERE title = 'Hi' AND html LIKE '%<b>%'"), 0) << "typed text stays text";

    ASSERT_TRUE(send({ { "cmd", "start_conversation" }, { "recipients", "Olaf" }, { "title", "Lenses" }, { "message", "?" } }, me)["success"].boolValue());
    // The conversation's membership holds the starter and the one recipient, 2 rows in all.
    EXPECT_EQ(count("SELECT count(*) FROM conversation_members m JOIN conversations c ON c.id = m.conversation_id"
                    " WHERE c.title = 'Lenses'"),
        2);
    // Without a cookie, send_pm is refused.
    EXPECT_FALSE(send({ { "cmd", "send_pm" }, { "recipients", "Olaf" }, { "title", "Hi" }, { "message", "x" } })["success"].boolValue());
}

TEST_F(SampleProfileModerationTest, OnlyTheModeratorModeratesAndEveryOperationIsCheckedAndLogged)
{
    const auto member = demo();
    // A plain member is refused every moderation command. All the fields any of these commands
    // might take are supplied, so the refusal cannot come from a missing field.
    for (const char* cmd : { "moderation", "get_spam_data", "get_ban_data", "ban_user" })
        EXPECT_FALSE(send({ { "cmd", cmd }, { "do", "getforums" }, { "threadid", "3" }, { "userid", "3" }, { "period", "D_1" } }, member)
                         ["success"].boolValue())
            << cmd;

    const auto mod = moderator();
    auto groups = send({ { "cmd", "get_ban_data" } }, mod)["data"]["ban_usergroups"];
    // The comparison also checks the order in which the ban usergroups are listed.
    EXPECT_EQ(groups.keys(), (std::vector<std::string> { "8", "5", "2" }));
    // A ban with the period FOREVER is refused, and so is a ban on user 5, who is a moderator.
    EXPECT_FALSE(send({ { "cmd", "ban_user" }, { "userid", "3" }, { "period", "FOREVER" } }, mod)["success"].boolValue());
    EXPECT_FALSE(send({ { "cmd", "ban_user" }, { "userid", "5" }, { "period", "D_1" } }, mod)["success"].boolValue()) << "a moderator";
    // The ban stores the user, group, period and reason exactly as sent, which the count below
    // checks.
    ASSERT_TRUE(send({ { "cmd", "ban_user" }, { "userid", "3" }, { "usergroupid", "5" }, { "period", "D_14" }, { "reason", "rude" } }, mod)
                    ["success"].boolValue());
    EXPECT_EQ(count("SELECT count(*) FROM bans WHERE user_id = 3 AND usergroup_id = 5 AND period = 'D_14' AND reason = 'rude'"), 1);

    auto forums = send({ { "cmd", "moderation" }, { "do", "getforums" }, { "threadid", "3" } }, mod)["data"]["forums"];
    ASSERT_GT(forums.size(), 3u);
    EXPECT_EQ(forums[0]["title"].string(), "General Discussion");
    // Moves thread 3 into forum 12 under a new title, with redirect none. The row check then looks
    // up the thread's forum and title together.
    ASSERT_TRUE(send({ { "cmd", "moderation" }, { "do", "domovethread" }, { "threadid", "3" }, { "destforumid", "12" },
                         { "title", "Reading list" }, { "redirect", "none" } }, mod)["success"].boolValue());
    EXPECT_EQ(count("SELECT count(*) FROM threads WHERE id = 3 AND forum_id = 12 AND title = 'Reading list'"), 1);

    auto spam = send({ { "cmd", "get_spam_data" }, { "threadid", "5" } }, mod)["data"];
    EXPECT_TRUE(spam["punitive"].boolValue());
    // users and userids are parallel lists of the same length, and the thread's posters include
    // Priya.
    ASSERT_EQ(spam["users"].size(), spam["userids"].size());
    const auto users = spam["users"].items();
    EXPECT_NE(std::find(users.begin(), users.end(), kit::Value("Priya")), users.end());

    // deletetype 1 records thread 4 in deleted_threads. The spam deletion below uses deletetype 2
    // and removes thread 5 and its posts from their tables altogether.
    ASSERT_TRUE(send({ { "cmd", "moderation" }, { "do", "dodeletethread" }, { "threadid", "4" }, { "deletetype", "1" },
                         { "deletereason", "dup" }, { "keepattachments", "1" } }, mod)["success"].boolValue());
    EXPECT_EQ(count("SELECT count(*) FROM deleted_threads WHERE thread_id = 4"), 1);
    // With banusers set, the listed user 4 is also banned with the PERMANENT period.
    ASSERT_TRUE(send({ { "cmd", "moderation" }, { "do", "dodeletespam" }, { "type", "thread" }, { "threadid", "5" }, { "deletetype", "2" },
                         { "deletereason", "" }, { "keepattachments", "1" }, { "userids", "4" }, { "banusers", "1" }, { "period", "PERMANENT" },
                         { "reason", "" } }, mod)["success"].boolValue());
    EXPECT_EQ(count("SELECT count(*) FROM threads WHERE id = 5"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM posts WHERE thread_id = 5"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM bans WHERE user_id = 4 AND period = 'PERMANENT'"), 1);
    // A post id list holding something other than numbers is refused.
    EXPECT_FALSE(send({ { "cmd", "moderation" }, { "do", "dodeleteposts" }, { "postids", "1,x" }, { "deletetype", "1" } }, mod)["success"].boolValue());
    // Four operations above succeeded: the ban, the move, the thread deletion and the spam
    // deletion. The log must hold at least that many rows.
    EXPECT_GE(count("SELECT count(*) FROM moderation_log"), 4);
}

TEST_F(SampleProfileModerationTest, LogoutEndsTheSessionAndSaysWhetherGuestsMayStay)
{
    const auto me = demo();
    auto out = send({ { "cmd", "logout" } }, me);
    ASSERT_TRUE(out["success"].boolValue());
    // requires_authentication false tells the client that guests may keep using the forum. Reusing
    // the old cookie then gets no own profile.
    EXPECT_FALSE(out["data"]["requires_authentication"].boolValue());
    EXPECT_FALSE(send({ { "cmd", "get_profile" } }, me)["success"].boolValue()) << "the session is gone";
}

}
