#include "PngWriter.h"
#include "SampleForum.h"
#include "SampleText.h"
#include "kit/base/Base64.h"

#include "kit/base/Json.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using sample::SampleForum;

class SampleForumTest : public testing::Test {
protected:
    void SetUp() override { startWith({}); }

    void startWith(SampleForum::Options options)
    {
        forum_ = std::make_unique<SampleForum>(std::move(options));
        forum_->start(0);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", forum_->port());
        // httplib gives up after 5 s; a sign-in on a loaded machine may take longer.
        client_->set_read_timeout(120, 0);
    }

    // Posts a form and answers the status, the parsed reply and the Set-Cookie headers.
    struct Exchange {
        int status = 0;
        kit::Value reply;
        std::vector<std::string> cookies;
    };

    Exchange post(const std::string& path, const httplib::Params& fields, const std::string& cookie = {})
    {
        httplib::Headers headers;
        if (!cookie.empty()) {
            headers.emplace("Cookie", cookie);
        }
        auto result = client_->Post(path, headers, fields);
        Exchange e;
        if (!result) {
            ADD_FAILURE() << "no reply from " << path;
            return e;
        }
        e.status = result->status;
        auto parsed = kit::Json::parse(result->body);
        EXPECT_TRUE(parsed.has_value()) << result->body;
        if (parsed) {
            e.reply = *parsed;
        }
        for (std::size_t i = 0; i < result->get_header_value_count("Set-Cookie"); ++i) {
            e.cookies.push_back(result->get_header_value("Set-Cookie", i));
        }
        return e;
    }

    Exchange forum(const httplib::Params& fields, const std::string& cookie = {})
    {
        return post("/forum/colloquo/request.php", fields, cookie);
    }
    Exchange central(const httplib::Params& fields) { return post("/central/colloquo/request.php", fields); }

    // "name=value" of the session cookie that a reply set.
    static std::string sessionCookie(const Exchange& e)
    {
        for (const auto& c : e.cookies) {
            if (c.rfind("sample_session=", 0) == 0) {
                return c.substr(0, c.find(';'));
            }
        }
        return {};
    }

    static std::string unmarked(const kit::Value& value)
    {
        const std::string& text = value.string();
        if (text.rfind("|B64|", 0) != 0) {
            return "(not marked) " + text;
        }
        auto bytes = kit::base64Decode(text.substr(5));
        return bytes ? std::string(bytes->begin(), bytes->end()) : "(bad base64)";
    }

    Exchange signIn()
    {
        const auto [name, password] = forum_->account();
        return forum({ { "cmd", "login" }, { "username", name }, { "password", password } });
    }

    std::unique_ptr<SampleForum> forum_;
    std::unique_ptr<httplib::Client> client_;
};

TEST(SampleForumOptions, SlowCommandsAreReadAsNamesAndSeconds)
{
    struct Case {
        const char* spec;
        bool read;
        std::map<std::string, double, std::less<>> slow;
    };
    const Case cases[] = {
        { "push:6", true, { { "push", 6 } } },
        { "unsubscribe_thread,get_pms:1.5", true, { { "get_pms", 1.5 }, { "unsubscribe_thread", 1.5 } } },
        { "get_pms:0", true, { { "get_pms", 0 } } },
        { "push", false, {} },
        { ":6", false, {} },
        { "push:", false, {} },
        { "push:soon", false, {} },
        { "push,,like:2", false, {} },
        { "push:-1", false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        SampleForum::Options options;
        EXPECT_EQ(SampleForum::addSlowCommands(c.spec, options), c.read);
        if (c.read) {
            EXPECT_EQ(options.slowCommands, c.slow);
        }
    }
}

TEST_F(SampleForumTest, CheckInAnswersAnEmptyDataObjectAndRecordsTheForum)
{
    auto e = central({ { "cmd", "p" }, { "forumid", "12" }, { "cqp", "ip" }, { "cqv", "3.2.0" } });
    EXPECT_EQ(e.status, 200);
    EXPECT_TRUE(e.reply["success"].boolValue());
    EXPECT_TRUE(e.reply["data"].isObject());
    EXPECT_EQ(e.reply["data"].size(), 0u);
    // The central service carries no notice counts.
    EXPECT_FALSE(e.reply.has("pm_notices"));
    EXPECT_EQ(forum_->withDatabase([](auto& db) { return db.checkIns(); }), std::vector<std::int64_t> { 12 });
}

TEST_F(SampleForumTest, CheckInCarriesTheAffiliateSettingsWhenBothAreConfigured)
{
    forum_.reset();
    SampleForum::Options options;
    options.affiliateSubID = "sub-7";
    options.affiliateKey = "key-9";
    startWith(options);
    auto e = central({ { "cmd", "p" }, { "forumid", "1" } });
    EXPECT_EQ(e.reply["data"]["vigsubid"].string(), "sub-7");
    EXPECT_EQ(e.reply["data"]["vigapi"].string(), "key-9");
}

TEST_F(SampleForumTest, CheckInRefusesAForumIdThatIsNotAnInteger)
{
    for (const char* id : { "", "12abc", "1 OR 1=1", "99999999999999999999" }) {
        auto e = central({ { "cmd", "p" }, { "forumid", id } });
        EXPECT_FALSE(e.reply["success"].boolValue()) << id;
    }
    EXPECT_TRUE(forum_->withDatabase([](auto& db) { return db.checkIns(); }).empty());
}

TEST_F(SampleForumTest, GuestLoginReportsThePlatformAndFlagsAndSetsNoSession)
{
    auto e = forum({ { "cmd", "login" } });
    ASSERT_TRUE(e.reply["success"].boolValue());
    const auto& data = e.reply["data"];
    EXPECT_EQ(data["p"].string(), "vb40");
    EXPECT_EQ(data["v"].string(), "1.8.0");
    EXPECT_EQ(data["navbg"].string(), "52,101,164");
    // The fixture's forum has news from section 1 and lets users register.
    EXPECT_TRUE(data["cms"].boolValue());
    EXPECT_EQ(data["cms_section"].intValue(), 1);
    EXPECT_TRUE(data.has("reg"));
    EXPECT_FALSE(data["requires_authentication"].boolValue());
    EXPECT_FALSE(data.has("authenticated"));
    EXPECT_EQ(e.reply["pm_notices"].intValue(), 0);
    EXPECT_EQ(e.reply["sub_notices"].intValue(), 0);
    EXPECT_TRUE(sessionCookie(e).empty());
}

TEST_F(SampleForumTest, GuestLoginOfAMembersOnlyForumRequiresAuthentication)
{
    forum_.reset();
    SampleForum::Options options;
    options.platform = "xen10";
    options.pluginVersion = "1.1.3";
    options.guestRequiresLogin = true;
    startWith(options);
    auto e = forum({ { "cmd", "login" } });
    EXPECT_TRUE(e.reply["data"]["requires_authentication"].boolValue());
    EXPECT_EQ(e.reply["data"]["p"].string(), "xen10");
    EXPECT_EQ(e.reply["data"]["v"].string(), "1.1.3");
}

TEST_F(SampleForumTest, LoginWithTheAccountSetsASessionCookieAndAMarkedUserName)
{
    auto e = signIn();
    ASSERT_TRUE(e.reply["success"].boolValue()) << e.reply.toJson();
    EXPECT_TRUE(e.reply["data"]["authenticated"].boolValue());
    EXPECT_EQ(unmarked(e.reply["data"]["username"]), "demo");
    EXPECT_EQ(e.reply["data"]["p"].string(), "vb40");
    // The sample account has two unread messages and one subscription with news.
    EXPECT_EQ(e.reply["pm_notices"].intValue(), 2);
    EXPECT_EQ(e.reply["sub_notices"].intValue(), 1);

    const std::string cookie = sessionCookie(e);
    ASSERT_FALSE(cookie.empty());
    // Later commands with the cookie count as the signed-in user.
    auto later = forum({ { "cmd", "set_push_token" }, { "token", "<0a1b2c3d 4e5f6071>" } }, cookie);
    EXPECT_EQ(later.reply["pm_notices"].intValue(), 2);
    auto without = forum({ { "cmd", "set_push_token" }, { "token", "<0a1b2c3d 4e5f6071>" } });
    EXPECT_EQ(without.reply["pm_notices"].intValue(), 0);
}

TEST_F(SampleForumTest, LoginAcceptsTheUserNameInAnotherCaseAndAsMultipartFields)
{
    httplib::MultipartFormDataItems items = {
        { "cmd", "login", "", "" },
        { "username", "DEMO", "", "" },
        { "password", forum_->account().second, "", "" },
    };
    auto result = client_->Post("/forum/colloquo/request.php", items);
    ASSERT_TRUE(result);
    auto reply = kit::Json::parse(result->body);
    ASSERT_TRUE(reply);
    EXPECT_TRUE((*reply)["success"].boolValue()) << result->body;
    EXPECT_EQ(unmarked((*reply)["data"]["username"]), "demo");
}

TEST_F(SampleForumTest, RefusedLoginsFailWithAMessageAndOpenNoSession)
{
    const std::vector<httplib::Params> attempts = {
        { { "cmd", "login" }, { "username", "demo" }, { "password", "wrong" } },
        { { "cmd", "login" }, { "username", "demo" }, { "password", "" } },
        { { "cmd", "login" }, { "username", "demo" } },
        { { "cmd", "login" }, { "username", "nobody" }, { "password", "sample-pass" } },
        // A member without a password cannot sign in, whatever is typed.
        { { "cmd", "login" }, { "username", "Marta" }, { "password", "" } },
        { { "cmd", "login" }, { "username", "demo' OR '1'='1" }, { "password", "' OR '1'='1" } },
    };
    for (const auto& fields : attempts) {
        auto e = forum(fields);
        EXPECT_FALSE(e.reply["success"].boolValue()) << e.reply.toJson();
        EXPECT_FALSE(e.reply["message"].string().empty());
        EXPECT_TRUE(sessionCookie(e).empty());
    }
}

TEST_F(SampleForumTest, GuestLoginEndsTheSessionTheClientStillHolds)
{
    const std::string cookie = sessionCookie(signIn());
    auto guest = forum({ { "cmd", "login" } }, cookie);
    ASSERT_EQ(guest.cookies.size(), 1u);
    EXPECT_NE(guest.cookies[0].find("Max-Age=0"), std::string::npos);
    auto later = forum({ { "cmd", "set_push_token" }, { "token", "<aa>" } }, cookie);
    EXPECT_EQ(later.reply["pm_notices"].intValue(), 0);
}

TEST_F(SampleForumTest, PushTokensAreRecordedForTheSignedInUserOrTheGuest)
{
    const std::string cookie = sessionCookie(signIn());
    EXPECT_TRUE(forum({ { "cmd", "set_push_token" }, { "token", "<0a1b2c3d>" } }, cookie).reply["success"].boolValue());
    EXPECT_TRUE(forum({ { "cmd", "set_push_token" }, { "token", "<ffffffff>" } }).reply["success"].boolValue());
    // A sign-in with push in use carries its token as well.
    forum({ { "cmd", "login" }, { "username", "demo" }, { "password", "sample-pass" }, { "token", "<12345678>" },
        { "cq_b", "1" } });
    for (const char* bad : { "", "line\nbreak" }) {
        EXPECT_FALSE(forum({ { "cmd", "set_push_token" }, { "token", bad } }).reply["success"].boolValue());
    }
    const std::vector<std::pair<std::int64_t, std::string>> expected = {
        { 1, "<0a1b2c3d>" }, { 0, "<ffffffff>" }, { 1, "<12345678>" }
    };
    EXPECT_EQ(forum_->withDatabase([](auto& db) { return db.pushTokens(); }), expected);
}

TEST_F(SampleForumTest, UnknownCommandsAreRefusedByName)
{
    auto e = forum({ { "cmd", "delete_everything" }, { "forumid", "1" } });
    EXPECT_FALSE(e.reply["success"].boolValue());
    EXPECT_EQ(e.reply["message"].string(), "Unknown command: delete_everything");
    // The plug-in's commands are not the central service's, and the other way round.
    EXPECT_EQ(central({ { "cmd", "login" } }).reply["message"].string(), "Unknown command: login");
    EXPECT_EQ(forum({ { "cmd", "p" } }).reply["message"].string(), "Unknown command: p");
    EXPECT_FALSE(forum({}).reply["success"].boolValue());
}

TEST_F(SampleForumTest, ACommandAddedLaterIsAnsweredThroughTheTable)
{
    forum_->registerCommand("echo", [](sample::SampleCall& call) {
        kit::Value data = kit::Value::object();
        data.set("said", sample::SampleReply::marked(call.field("text")));
        return sample::SampleReply::success(std::move(data));
    });
    auto e = forum({ { "cmd", "echo" }, { "text", "Grüße \"quoted\"" } });
    EXPECT_EQ(unmarked(e.reply["data"]["said"]), "Grüße \"quoted\"");
}

TEST_F(SampleForumTest, UnparsableReportsAreRecordedWithOrWithoutPostData)
{
    central({ { "cmd", "report_unparsable" }, { "url", "http://forum.test/colloquo/request.php" },
        { "postdata", "({key = cmd; value = login;})" }, { "response", "<html>oops" }, { "version", "3.2.0" },
        { "appname", "Slatewise" }, { "status", "413" } });
    central({ { "cmd", "report_unparsable" }, { "url", "u" }, { "response", "" }, { "version", "3.2.0" },
        { "appname", "Slatewise" } });
    EXPECT_FALSE(central({ { "cmd", "report_unparsable" } }).reply["success"].boolValue());

    auto reports = forum_->withDatabase([](auto& db) { return db.unparsableReports(); });
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].postdata.value_or("(none)"), "({key = cmd; value = login;})");
    EXPECT_EQ(reports[0].response, "<html>oops");
    EXPECT_EQ(reports[0].appname, "Slatewise");
    EXPECT_EQ(reports[0].status, "413");
    EXPECT_FALSE(reports[1].postdata.has_value());
}

TEST_F(SampleForumTest, FormsAreTakenAsLargeAsThePayloadLimit)
{
    const std::string cookie = sessionCookie(signIn());
    ASSERT_FALSE(cookie.empty());
    std::string hebrew;
    for (int i = 0; i < 2000; ++i) {
        hebrew += "\xD7\xA9"; // shin
    }
    const std::string cases[] = { std::string(10000, 'x') + " 1 + 1 = 2 & more", hebrew };
    for (const auto& message : cases) {
        auto e = forum({ { "cmd", "post_reply" }, { "threadid", "3" }, { "message", message } }, cookie);
        ASSERT_EQ(e.status, 200);
        ASSERT_TRUE(e.reply["success"].boolValue()) << kit::Json::write(e.reply);
        const auto postID = e.reply["data"]["postid"].stringValue();
        const std::string stored = forum_->withDatabase([&](sample::SampleDatabase& db) {
            SQLite::Statement query(db.connection(), "SELECT html FROM posts WHERE id = ?");
            query.bind(1, postID);
            return query.executeStep() ? query.getColumn(0).getString() : std::string();
        });
        EXPECT_EQ(stored, sample::SampleText::postHTML(message));
    }

    // Past the limit the server refuses the body, as any forum would.
    auto result = client_->Post("/forum/colloquo/request.php",
        "cmd=post_reply&message=" + std::string(SampleForum::kPayloadMaxLength, 'x'), "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 413);
}

class KeptSampleForumTest : public SampleForumTest {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/kept-forum-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        dataDir_ = folder;
        restart(false);
    }
    void TearDown() override
    {
        forum_.reset();
        std::filesystem::remove_all(dataDir_);
    }

    void restart(bool fresh)
    {
        client_.reset();
        forum_.reset();
        SampleForum::Options options;
        options.dataDir = dataDir_;
        options.fresh = fresh;
        startWith(options);
    }

    // The HTML of the posts whose text holds `text`.
    std::vector<std::string> postsWith(const std::string& text)
    {
        return forum_->withDatabase([&](sample::SampleDatabase& db) {
            SQLite::Statement query(db.connection(), "SELECT html FROM posts WHERE instr(html, ?) > 0 ORDER BY id");
            query.bind(1, text);
            std::vector<std::string> html;
            while (query.executeStep()) {
                html.push_back(query.getColumn(0).getString());
            }
            return html;
        });
    }

    std::string dataDir_;
};

TEST_F(KeptSampleForumTest, WhatWasPostedIsThereAfterARestartUntilItStartsAfresh)
{
    const std::string cookie = sessionCookie(signIn());
    ASSERT_TRUE(forum({ { "cmd", "post_reply" }, { "threadid", "3" }, { "message", "Kept over a restart" } }, cookie)
                    .reply["success"]
                    .boolValue());
    const std::string before = forum_->forumURL();
    ASSERT_FALSE(postsWith(before + "/images/harbour.png").empty());

    // Another port: the fixture's pictures follow the forum to it.
    forum_->stop();
    restart(false);
    EXPECT_EQ(postsWith("Kept over a restart").size(), 1u);
    if (forum_->forumURL() != before) {
        EXPECT_TRUE(postsWith(before + "/").empty());
    }
    EXPECT_FALSE(postsWith(forum_->forumURL() + "/images/harbour.png").empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dataDir_) / "forum.db"));

    restart(true);
    EXPECT_TRUE(postsWith("Kept over a restart").empty());
    EXPECT_FALSE(postsWith(forum_->forumURL() + "/images/harbour.png").empty());
}

TEST_F(SampleForumTest, PicturesAreServedAndTheThumbnailProxyScalesOnlyItsOwn)
{
    auto picture = client_->Get("/forum/images/harbour.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(picture->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    const std::string own = forum_->forumURL() + "/images/harbour.png";
    auto thumb = client_->Get("/forum/colloquo/image.php?w=80&h=80&url=" + own);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->status, 200);
    // Width and height from the IHDR chunk: 320 x 200 fitted into 80 x 80.
    auto be32 = [&](std::size_t at) {
        const auto* b = reinterpret_cast<const unsigned char*>(thumb->body.data() + at);
        return (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    };
    EXPECT_EQ(be32(16), 80);
    EXPECT_EQ(be32(20), 50);

    for (const std::string& path : {
             std::string("/forum/colloquo/image.php?w=80&h=80&url=http://example.org/images/harbour.png"),
             "/forum/colloquo/image.php?w=0&h=80&url=" + own,
             "/forum/colloquo/image.php?w=99999&h=80&url=" + own,
             std::string("/forum/images/nothing.png"),
             std::string("/forum/colloquo/ad.php?p=zz"),
             std::string("/central/icon.php?id=x"),
         }) {
        auto r = client_->Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
}

TEST_F(SampleForumTest, TheHelpPageEscapesWhatTheClientSent)
{
    auto r = client_->Get("/central/help//?b=0&bs=3.2.0&bv=320&l=en<script>");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("en&lt;script&gt;"), std::string::npos);
    EXPECT_EQ(r->body.find("<script>"), std::string::npos);
}

TEST(PngWriterTest, ChecksumsMatchTheirKnownValues)
{
    const std::string digits = "123456789";
    EXPECT_EQ(sample::PngWriter::crc32(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()),
        0xCBF43926u);
    const std::string word = "Wikipedia";
    EXPECT_EQ(sample::PngWriter::adler32(reinterpret_cast<const std::uint8_t*>(word.data()), word.size()),
        0x11E60398u);
}

}
