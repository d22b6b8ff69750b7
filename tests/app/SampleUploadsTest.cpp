/*
 * Tests picture uploads to the sample forum end to end over loopback HTTP, plus the byte check
 * that decides a picture's type. Each test starts its own forum, signs in the demo account and
 * keeps that session cookie. The tests then upload, fetch and delete pictures through request.php
 * and attachment.php. Pictures wait under a post start stamp until a post claims them, either
 * directly through UploadCommands or through a post_reply carrying the same stamp. Some tests
 * change rows through withDatabase to check who may still see a claimed picture.
 */
#include "SampleForum.h"
#include "UploadCommands.h"

#include "kit/base/Json.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

namespace {

using sample::SampleForum;
using sample::UploadCommands;

// The explicit length of 32 keeps the embedded NUL bytes, which a plain literal constructor would
// cut off at the first one; pictureType reads these bytes as PNG.
const std::string kPng("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR rest of a picture", 32);

class SampleUploadsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 is passed, and the client then connects to whatever forum.port() reports.
        forum.start(0);
        client = std::make_unique<httplib::Client>("127.0.0.1", forum.port());
        // httplib gives up after 5 s; a sign-in on a loaded machine may take longer, never half a minute.
        client->set_read_timeout(30, 0);
        // The kept session is the Set-Cookie value up to its first ';', so "k=v; Path=/" becomes
        // "k=v"; with no such header, the session is empty.
        httplib::Params login { { "cmd", "login" }, { "username", "demo" }, { "password", forum.account().second } };
        auto result = client->Post("/forum/colloquo/request.php", login);
        // A fatal failure here stops SetUp, and gtest then skips the test body.
        ASSERT_TRUE(result);
        const std::string cookie = result->get_header_value("Set-Cookie");
        session = cookie.substr(0, cookie.find(';'));
    }

    // Posts the items as multipart form data and returns the parsed JSON reply. A missing reply or
    // a body that is not JSON records a non-fatal failure and yields an empty kit::Value.
    kit::Value send(httplib::MultipartFormDataItems items, bool signedIn = true)
    {
        httplib::Headers headers;
        // Leaving the cookie out makes the request arrive as a guest.
        if (signedIn) {
            headers.emplace("Cookie", session);
        }
        auto result = client->Post("/forum/colloquo/request.php", headers, items);
        EXPECT_TRUE(result);
        auto parsed = result ? kit::Json::parse(result->body) : std::nullopt;
        EXPECT_TRUE(parsed) << (result ? result->body : "");
        return parsed.value_or(kit::Value());
    }

    // Every upload names forum 21 and thread 6 and sends the bytes as image-a1B2c3.png declared
    // image/png. The stamp is the post start time that groups pictures awaiting a post.
    kit::Value upload(const std::string& bytes, const std::string& stamp = "1700000000", bool signedIn = true)
    {
        return send({ { "cmd", "upload_attachment", "", "" }, { "forumid", "21", "", "" }, { "threadid", "6", "", "" },
                        { "poststarttime", stamp, "", "" }, { "attachment", bytes, "image-a1B2c3.png", "image/png" } },
            signedIn);
    }

    // Deleting needs the stamp the picture was uploaded under; the first test shows another stamp
    // refused.
    kit::Value remove(std::int64_t id, const std::string& stamp = "1700000000")
    {
        return send({ { "cmd", "delete_attachment", "", "" }, { "attachmentid", std::to_string(id), "", "" },
            { "forumid", "21", "", "" }, { "threadid", "6", "", "" }, { "poststarttime", stamp, "", "" } });
    }

    // The picture's status code for a visitor with that cookie.
    int fetch(std::int64_t id, const std::string& cookie)
    {
        httplib::Headers headers;
        // An empty cookie sends no Cookie header, which means a guest.
        if (!cookie.empty()) {
            headers.emplace("Cookie", cookie);
        }
        auto result = client->Get("/forum/colloquo/attachment.php?id=" + std::to_string(id), headers);
        // Yields 0 when no reply came, so that a failed request never matches an expected status.
        return result ? result->status : 0;
    }

    // Members are destroyed in reverse order, so the client goes before the forum it talks to.
    SampleForum forum;
    std::unique_ptr<httplib::Client> client;
    std::string session;
};

TEST_F(SampleUploadsTest, AMembersPictureIsKeptServedAndDeletedWhileThePostIsUnsent)
{
    auto reply = upload(kPng);
    ASSERT_TRUE(reply["success"].boolValue()) << reply.toJson();
    const std::int64_t id = reply["data"]["attachmentid"].int64Value();
    EXPECT_GT(id, 0);

    // Uses a raw Get rather than fetch, to compare the content type and the exact bytes, NULs
    // included.
    auto served = client->Get("/forum/colloquo/attachment.php?id=" + std::to_string(id), { { "Cookie", session } });
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(served->body, kPng);

    EXPECT_EQ(fetch(id, ""), 404) << "an unsent post's picture is its uploader's alone";

    // Another post's stamp does not reach it.
    EXPECT_FALSE(remove(id, "1700000001")["success"].boolValue());
    // The matching stamp deletes the picture; a second delete then finds nothing, and fetching
    // gives 404.
    EXPECT_TRUE(remove(id)["success"].boolValue());
    auto again = remove(id);
    EXPECT_FALSE(again["success"].boolValue());
    EXPECT_EQ(again["message"].string(), "That attachment does not exist.");
    EXPECT_EQ(fetch(id, session), 404);
}

// Each reply is computed while the array is initialized, so all five requests run before any
// check.
TEST_F(SampleUploadsTest, UploadsAreRefusedToGuestsAndForWhatIsNoPictureOrTooLarge)
{
    struct Case {
        const char* name;
        kit::Value reply;
        const char* message;
    };
    const Case cases[] = {
        { "guest", upload(kPng, "1700000000", false), "You must be logged in to upload pictures." },
        { "text", upload("<?php echo 1; ?>"), "Only JPEG, PNG and GIF pictures can be attached." },
        { "too large", upload(kPng + std::string(UploadCommands::kMaxBytes, 'x')), "The picture is larger than 4 MB." },
        { "no stamp", upload(kPng, "soon"), "Invalid post start time." },
        { "no file", send({ { "cmd", "upload_attachment", "", "" }, { "poststarttime", "1", "", "" } }), "No picture was sent." },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.reply["success"].boolValue()) << c.name;
        EXPECT_EQ(c.reply["message"].stringValue(), c.message) << c.name;
    }
    // withDatabase returns the lambda's result; a count of zero means no refused upload left a
    // row.
    const int stored = forum.withDatabase([](sample::SampleDatabase& db) {
        return db.connection().execAndGet("SELECT count(*) FROM uploads").getInt();
    });
    EXPECT_EQ(stored, 0);
}

TEST_F(SampleUploadsTest, APostClaimsItsPicturesAndShowsThem)
{
    // Both of these share the default stamp, while otherPost uses its own and so stays unclaimed.
    const auto first = upload(kPng)["data"]["attachmentid"].int64Value();
    const auto second = upload(kPng)["data"]["attachmentid"].int64Value();
    const auto otherPost = upload(kPng, "1700000999")["data"]["attachmentid"].int64Value();
    const std::string html = forum.withDatabase([&](sample::SampleDatabase& db) {
        // Claims the pictures under stamp 1700000000 for the post numbered 4, the same 4 that
        // picturesOfPost reads. It returns one img tag per picture, in upload order, with a
        // {forum} placeholder.
        return UploadCommands::claimForPost(db, 1, 1700000000, 4);
    });
    // Kept at the forum's own address, which replies fill in.
    EXPECT_EQ(html, "<br/><img src=\"{forum}/colloquo/attachment.php?id=" + std::to_string(first) + "\" alt=\"image-a1B2c3.png\"/>"
            + "<br/><img src=\"{forum}/colloquo/attachment.php?id=" + std::to_string(second) + "\" alt=\"image-a1B2c3.png\"/>");
    EXPECT_EQ(forum.withDatabase([](sample::SampleDatabase& db) { return UploadCommands::picturesOfPost(db, 4); }),
        (std::vector<std::int64_t> { first, second }));
    // A sent post's pictures can no longer be deleted; another post's still can.
    EXPECT_FALSE(remove(first)["success"].boolValue());
    EXPECT_TRUE(remove(otherPost, "1700000999")["success"].boolValue());
}

TEST_F(SampleUploadsTest, ASentPictureShowsToWhoeverMayReadItsPost)
{
    const auto id = upload(kPng)["data"]["attachmentid"].int64Value();
    // Posting with the upload's stamp claims the picture, so a guest fetch now gives 200.
    auto sent = send({ { "cmd", "post_reply", "", "" }, { "threadid", "6", "", "" }, { "message", "Mine", "", "" },
        { "poststarttime", "1700000000", "", "" } });
    ASSERT_TRUE(sent["success"].boolValue()) << sent.toJson();
    const std::string post = sent["data"]["postid"].stringValue();
    EXPECT_EQ(fetch(id, ""), 200);

    auto login = client->Post("/forum/colloquo/request.php",
        httplib::Params { { "cmd", "login" }, { "username", "Marta" }, { "password", "sample-mod" } });
    ASSERT_TRUE(login);
    // The moderator's session is kept as name=value, the same way SetUp cuts its own.
    const std::string moderator = login->get_header_value("Set-Cookie").substr(0, login->get_header_value("Set-Cookie").find(';'));
    // Unlocks forum 4 with its password and no session; the returned cookie stands for a guest who
    // unlocked it.
    auto unlocked = client->Post("/forum/colloquo/request.php",
        httplib::Params { { "cmd", "get_forum" }, { "forumid", "4" }, { "password", "letmein" } });
    ASSERT_TRUE(unlocked);
    const std::string unlock = unlocked->get_header_value("Set-Cookie").substr(0, unlocked->get_header_value("Set-Cookie").find(';'));

    // Hidden with its post from guests; its uploader always sees it.
    const struct {
        const char* name;
        std::string change;
        std::string undo;
        int guest;
        int moderator;
        int unlocked;
    } cases[] = {
        { "deleted post", "INSERT INTO deleted_posts (post_id, reason) VALUES (" + post + ", '')", "DELETE FROM deleted_posts WHERE post_id = " + post,
            404, 200, 404 },
        { "deleted thread", "INSERT INTO deleted_threads (thread_id, reason) VALUES (6, '')", "DELETE FROM deleted_threads", 404, 200, 404 },
        { "locked forum", "UPDATE threads SET forum_id = 4 WHERE id = 6", "UPDATE threads SET forum_id = 21 WHERE id = 6", 404, 404, 200 },
    };
    for (const auto& c : cases) {
        // Each change is undone at the end of its round, so the cases stay independent of one
        // another.
        forum.withDatabase([&](sample::SampleDatabase& db) { return db.connection().exec(c.change); });
        EXPECT_EQ(fetch(id, ""), c.guest) << c.name;
        EXPECT_EQ(fetch(id, moderator), c.moderator) << c.name;
        EXPECT_EQ(fetch(id, unlock), c.unlocked) << c.name;
        EXPECT_EQ(fetch(id, session), 200) << c.name;
        forum.withDatabase([&](sample::SampleDatabase& db) { return db.connection().exec(c.undo); });
    }
}

TEST_F(SampleUploadsTest, AnEditChangesWhatTheMemberWroteAndKeepsThePostsPictures)
{
    const auto id = upload(kPng)["data"]["attachmentid"].int64Value();
    auto sent = send({ { "cmd", "post_reply", "", "" }, { "threadid", "6", "", "" }, { "message", "Before", "", "" },
        { "poststarttime", "1700000000", "", "" } });
    ASSERT_TRUE(sent["success"].boolValue()) << sent.toJson();
    const std::string post = sent["data"]["postid"].stringValue();
    const auto shown = [&] {
        // Asks for the thread page holding the post with one post per page and takes that single
        // post.
        return send({ { "cmd", "get_thread", "", "" }, { "postid", post, "", "" }, { "perpage", "1", "", "" } })["data"]["posts"][0];
    };
    // The forum's real address takes the place of the {forum} placeholder stored at claim time.
    const std::string picture
        = "<br/><img src=\"" + forum.forumURL() + "/colloquo/attachment.php?id=" + std::to_string(id) + "\" alt=\"image-a1B2c3.png\"/>";
    EXPECT_EQ(shown()["text"].stringValue(), "Before" + picture);
    // edittext holds only what the member wrote, without the appended picture.
    EXPECT_EQ(shown()["edittext"].stringValue(), "Before");

    EXPECT_TRUE(send({ { "cmd", "post_edit", "", "" }, { "postid", post, "", "" }, { "message", "After", "", "" } })["success"].boolValue());
    // The edit replaces the written text, and the picture markup is appended again.
    EXPECT_EQ(shown()["text"].stringValue(), "After" + picture);
}

TEST(UploadCommandsTest, PictureTypesComeFromTheBytes)
{
    // Only the leading bytes decide the type, not the file name. An unknown signature or empty
    // input gives no type.
    EXPECT_EQ(UploadCommands::pictureType("\xFF\xD8\xFF\xE0rest"), "image/jpeg");
    EXPECT_EQ(UploadCommands::pictureType(kPng), "image/png");
    EXPECT_EQ(UploadCommands::pictureType("GIF89a..."), "image/gif");
    EXPECT_FALSE(UploadCommands::pictureType("GIF90a"));
    EXPECT_FALSE(UploadCommands::pictureType(""));
}

}
