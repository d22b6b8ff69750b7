/*
 * Tests the central service's forum directory, the extra forums the sample serves under their own
 * paths, and the launcher's count, push and badge commands, all against one SampleForum started
 * per test. SetUp starts the forum and points an httplib client at its port; post sends form
 * fields, checks the status, can gather Set-Cookie headers and parses the body as JSON, while
 * central and names narrow that to the directory endpoint and its name fields. Stored effects such
 * as push members, push tokens and badge reports are read back through withDatabase.
 */
#include "SampleForum.h"

#include "kit/base/Json.h"

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

namespace {

using sample::SampleForum;

// The central service's directory, the forums the sample serves besides the
// main one, and the launcher's commands.
class SampleDirectoryTest : public testing::Test {
protected:
    // Starts with port 0 and reads the port back afterwards, so the client connects wherever the
    // forum reports it listens.
    void SetUp() override
    {
        forum_.start(0);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", forum_.port());
        // httplib gives up after 5 s; a sign-in on a loaded machine may take longer, never half a minute.
        client_->set_read_timeout(30, 0);
    }

    // A missing reply or bad JSON records a failure and yields an empty Value, so the test goes on
    // and its later checks fail on the missing fields.
    kit::Value post(const std::string& path, const httplib::Params& fields, std::vector<std::string>* cookies = nullptr)
    {
        auto result = client_->Post(path, fields);
        if (!result) {
            ADD_FAILURE() << "no reply from " << path;
            return {};
        }
        EXPECT_EQ(result->status, 200) << path;
        // Keeps every Set-Cookie header in order, so a test can check how many cookies a sign-in
        // set and their attributes.
        if (cookies)
            for (std::size_t i = 0; i < result->get_header_value_count("Set-Cookie"); ++i)
                cookies->push_back(result->get_header_value("Set-Cookie", i));
        auto parsed = kit::Json::parse(result->body);
        EXPECT_TRUE(parsed) << result->body;
        return parsed.value_or(kit::Value());
    }

    kit::Value central(const httplib::Params& fields) { return post("/central/colloquo/request.php", fields); }

    // Takes each item's name in order, which is what the sort checks compare.
    static std::vector<std::string> names(const kit::Value& list)
    {
        std::vector<std::string> out;
        for (const auto& item : list.items())
            out.push_back(item["name"].string());
        return out;
    }

    // The base path of a directory forum's address on this server.
    std::string pathOf(const kit::Value& forum) { return forum["forum_url"].string().substr(forum_.rootURL().size()); }

    // The client is built in SetUp because the port is only known after start.
    SampleForum forum_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(SampleDirectoryTest, CategoriesListTheirSubCategoriesAndForumsInTheAskedOrder)
{
    // At id 0 the answer holds only the three top categories and no forums of its own, hence
    // total_forums 0.
    auto top = central({ { "cmd", "get_forums" }, { "id", "0" }, { "sort", "popular" }, { "page", "1" }, { "perpage", "10" } });
    ASSERT_TRUE(top["success"].boolValue());
    EXPECT_EQ(names(top["data"]["cats"]), (std::vector<std::string> { "Hobbies & Leisure", "Technology", "Outdoors & Travel" }));
    EXPECT_EQ(top["data"]["total_forums"].intValue(), 0);
    EXPECT_TRUE(top["data"]["cats"][0]["iconurl"].isString());
    // A category without a picture has no iconurl key at all.
    EXPECT_FALSE(top["data"]["cats"][1].has("iconurl")) << "no picture, no key";

    struct Case {
        const char* sort;
        std::vector<std::string> forums;
    } cases[] = {
        { "popular", { "Colloquo Support", "Linux Desktop", "Retro Computing" } },
        { "date", { "Linux Desktop", "Retro Computing", "Colloquo Support" } },
        { "name", { "Colloquo Support", "Linux Desktop", "Retro Computing" } },
    };
    // The three technology forums come in a different order per sort: date puts Colloquo Support
    // last, name and popular put it first.
    for (const auto& c : cases) {
        auto tech = central({ { "cmd", "get_forums" }, { "id", "2" }, { "sort", c.sort }, { "page", "1" }, { "perpage", "10" } });
        EXPECT_EQ(names(tech["data"]["forums"]), c.forums) << c.sort;
        EXPECT_EQ(tech["data"]["total_forums"].intValue(), 3);
        EXPECT_TRUE(tech["data"]["cats"].isArray());
    }
    // An unknown category id and page 0 are both refused rather than answered with an empty list.
    EXPECT_FALSE(central({ { "cmd", "get_forums" }, { "id", "99" } })["success"].boolValue());
    EXPECT_FALSE(central({ { "cmd", "get_forums" }, { "id", "2" }, { "page", "0" } })["success"].boolValue());
}

TEST_F(SampleDirectoryTest, NewAndPopularComeAPageAtATimeAndSearchMatchesOnlyText)
{
    // Twelve forums at ten per page leave the last two on page 2.
    auto page2 = central({ { "cmd", "get_forums" }, { "type", "new" }, { "id", "0" }, { "page", "2" }, { "perpage", "10" } });
    EXPECT_EQ(page2["data"]["total_forums"].intValue(), 12);
    EXPECT_EQ(names(page2["data"]["forums"]), (std::vector<std::string> { "Sample Forum", "Colloquo Support" }));
    auto popular = central({ { "cmd", "get_forums" }, { "type", "popular" }, { "id", "0" }, { "page", "1" }, { "perpage", "2" } });
    EXPECT_EQ(names(popular["data"]["forums"]), (std::vector<std::string> { "Colloquo Support", "Linux Desktop" }));

    auto garden = central({ { "cmd", "search_forums" }, { "search", "garden" }, { "page", "1" }, { "perpage", "10" } });
    EXPECT_EQ(names(garden["data"]["forums"]), (std::vector<std::string> { "Garden Club" }));
    // LIKE wildcards and a quote trick match no forum, so search text is matched as plain text.
    for (const char* text : { "%", "_", "' OR 1=1 --" }) {
        auto none = central({ { "cmd", "search_forums" }, { "search", text }, { "page", "1" }, { "perpage", "10" } });
        EXPECT_EQ(none["data"]["total_forums"].intValue(), 0) << text;
    }
    // An empty search is refused rather than matching everything.
    EXPECT_FALSE(central({ { "cmd", "search_forums" }, { "search", "" } })["success"].boolValue());
}

TEST_F(SampleDirectoryTest, EveryDirectoryForumIsServedWithADatabaseOfItsOwn)
{
    auto all = central({ { "cmd", "get_forums" }, { "type", "new" }, { "id", "0" }, { "page", "1" }, { "perpage", "100" } });
    ASSERT_EQ(all["data"]["forums"].size(), 12u);
    const auto paths = forum_.forumPaths();
    for (const auto& f : all["data"]["forums"].items()) {
        // Cuts the root URL off forum_url, so root plus /garden yields /garden, which must be a
        // served path that answers login.
        const std::string path = pathOf(f);
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
        EXPECT_TRUE(post(path + "/colloquo/request.php", { { "cmd", "login" } })["success"].boolValue()) << path;
    }

    // A session belongs to its own forum, and so does what is written there.
    std::vector<std::string> cookies;
    // Signing in at the garden forum sets exactly one cookie, limited to the /garden path.
    const auto [name, password] = forum_.account();
    ASSERT_TRUE(post("/garden/colloquo/request.php", { { "cmd", "login" }, { "username", name }, { "password", password } },
        &cookies)["success"].boolValue());
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_NE(cookies[0].find("Path=/garden;"), std::string::npos) << cookies[0];
    // The token goes to the garden forum, so the database that withDatabase reads must hold no
    // push token afterwards.
    post("/garden/colloquo/request.php", { { "cmd", "set_push_token" }, { "token", "<aa>" } });
    EXPECT_TRUE(forum_.withDatabase([](auto& db) { return db.pushTokens(); }).empty());

    // The support forum sits where the launcher's first start expects it.
    EXPECT_TRUE(post("/central/forum/colloquo/request.php", { { "cmd", "login" } })["success"].boolValue());
    EXPECT_EQ(client_->Get("/garden/images/harbour.png")->status, 200);
}

TEST_F(SampleDirectoryTest, CountsNeedTheMembersPasswordAndRemovingAPushUserForgetsIt)
{
    const auto [name, password] = forum_.account();
    // The counts come by name and password in the fields, with no cookie, and the cq_username is
    // registered for push, as one push_members row below.
    auto counts = post("/forum/colloquo/request.php", { { "cmd", "get_new_updates" }, { "username", name },
                                                          { "password", password }, { "cq_username", "pushann" }, { "fid", "101" } });
    ASSERT_TRUE(counts["success"].boolValue());
    EXPECT_EQ(counts["data"]["pm_notices"].intValue(), 2);
    EXPECT_EQ(counts["data"]["sub_notices"].intValue(), 1);
    auto members = [this] {
        return forum_.withDatabase([](auto& db) {
            SQLite::Statement q(db.connection(), "SELECT count(*) FROM push_members WHERE cq_username = 'pushann'");
            q.executeStep();
            return q.getColumn(0).getInt();
        });
    };
    EXPECT_EQ(members(), 1);
    EXPECT_FALSE(post("/forum/colloquo/request.php",
        { { "cmd", "get_new_updates" }, { "username", name }, { "password", "wrong" } })["success"].boolValue());

    // remove_cq_user deletes that row, taking the count from 1 to 0.
    EXPECT_TRUE(post("/forum/colloquo/request.php", { { "cmd", "remove_cq_user" }, { "cq_username", "pushann" } })["success"].boolValue());
    EXPECT_EQ(members(), 0);
}

TEST_F(SampleDirectoryTest, TheBadgeReportNeedsThePushAccountAndIsRecorded)
{
    auto report = central({ { "cmd", "push" }, { "username", "demo" }, { "password", "sample-pass" },
        { "token", "<abcd>" }, { "notices", "5" }, { "active", "1" } });
    ASSERT_TRUE(report["success"].boolValue());
    EXPECT_TRUE(report["data"]["verified"].boolValue());
    // The refused report records nothing, so exactly one row remains: name, token and notice count
    // joined by spaces.
    EXPECT_FALSE(central({ { "cmd", "push" }, { "username", "demo" }, { "password", "nope" }, { "notices", "1" },
        { "active", "1" } })["success"].boolValue());
    auto recorded = forum_.withDatabase([](auto& db) {
        SQLite::Statement q(db.connection(), "SELECT username, token, notices FROM badge_reports");
        std::vector<std::string> rows;
        while (q.executeStep())
            rows.push_back(q.getColumn(0).getString() + " " + q.getColumn(1).getString() + " " + q.getColumn(2).getString());
        return rows;
    });
    EXPECT_EQ(recorded, (std::vector<std::string> { "demo <abcd> 5" }));

    // The launcher posts the icon's id as a form field.
    auto icon = client_->Post("/central/icon.php", httplib::Params { { "id", "102" } });
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200);
    // The icon reply begins with the four bytes of the PNG signature.
    EXPECT_EQ(icon->body.substr(0, 4), std::string("\x89PNG", 4));
}

}
