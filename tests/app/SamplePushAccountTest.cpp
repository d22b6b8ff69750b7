/*
 * Tests the central push-account commands, which are posted to the /central request endpoint of
 * the same sample server rather than to the forum one. getpush looks an account up. push creates
 * an account, signs it in or out, and registers device tokens, which the test reads back from the
 * push_devices table. The fixture holds the forum by value, so each test's forum is built with the
 * fixture and started in SetUp.
 */
#include "SampleForum.h"

#include "kit/base/Json.h"

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The central push service's accounts as the push account screen uses them.
class SamplePushAccountTest : public testing::Test {
protected:
    void SetUp() override
    {
        // start(0) lets the server pick the port, and the client then connects to it.
        forum_.start(0);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", forum_.port());
        // httplib gives up after 5 s; a sign-in on a loaded machine may take longer, never half a minute.
        client_->set_read_timeout(30, 0);
    }

    kit::Value central(const httplib::Params& fields)
    {
        // Push commands are sent without a cookie. The reply is parsed as on the forum endpoint:
        // no reply or bad JSON records a failure and yields a default Value.
        auto result = client_->Post("/central/colloquo/request.php", fields);
        if (!result) {
            ADD_FAILURE() << "no reply";
            return {};
        }
        auto parsed = kit::Json::parse(result->body);
        EXPECT_TRUE(parsed) << result->body;
        return parsed.value_or(kit::Value());
    }

    std::vector<std::string> devices()
    {
        return forum_.withDatabase([](auto& db) {
            // Each device comes back as one "username token" string, sorted by that string, so the
            // expected list does not depend on the order of insertion.
            SQLite::Statement q(db.connection(), "SELECT username || ' ' || token FROM push_devices ORDER BY 1");
            std::vector<std::string> rows;
            while (q.executeStep())
                rows.push_back(q.getColumn(0).getString());
            return rows;
        });
    }

    sample::SampleForum forum_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(SamplePushAccountTest, GetpushTellsAGoneAccountFromAWrongPassword)
{
    // An existing but unverified account answers with success and verified false.
    auto known = central({ { "cmd", "getpush" }, { "username", "newbie" }, { "password", "sample-pass" } });
    EXPECT_TRUE(known["success"].boolValue());
    EXPECT_FALSE(known["data"]["verified"].boolValue());
    EXPECT_EQ(known["data"]["username"].string(), "newbie");

    // An unknown name is still a success, just with null data. A wrong password for a known name
    // is the only refusal, with a message and no code.
    auto gone = central({ { "cmd", "getpush" }, { "username", "nobody" }, { "password", "x" } });
    EXPECT_TRUE(gone["success"].boolValue());
    EXPECT_TRUE(gone["data"].isNull());

    auto wrong = central({ { "cmd", "getpush" }, { "username", "demo" }, { "password", "nope" } });
    EXPECT_FALSE(wrong["success"].boolValue());
    EXPECT_EQ(wrong["message"].string(), "Invalid push account user name or password.");
    EXPECT_FALSE(wrong.has("code")) << "a refusal carries no code of our own";
}

TEST_F(SamplePushAccountTest, CreateSignInAndSignOut)
{
    const httplib::Params create { { "cmd", "push" }, { "username", "Fresh" }, { "password", "pw1" },
        { "email", "fresh@example.org" }, { "create", "1" }, { "token", "<ab>" }, { "active", "1" } };
    // create with a token makes the account and registers its first device. The same request again
    // is refused because the name is taken.
    auto made = central(create);
    ASSERT_TRUE(made["success"].boolValue()) << made["message"].string();
    EXPECT_FALSE(made["data"]["verified"].boolValue());
    EXPECT_EQ(made["data"]["username"].string(), "Fresh");
    EXPECT_FALSE(central(create)["success"].boolValue()) << "the name is taken";

    struct Bad {
        const char* name;
        const char* password;
        const char* email;
    };
    // Each of these is refused: an empty name, an empty password, an email without @, and a name
    // containing a tab.
    for (const auto& bad : { Bad { "", "pw", "a@b.c" }, Bad { "x", "", "a@b.c" }, Bad { "x", "pw", "no-at" },
             Bad { "tab\tname", "pw", "a@b.c" } }) {
        EXPECT_FALSE(central({ { "cmd", "push" }, { "username", bad.name }, { "password", bad.password },
                                 { "email", bad.email }, { "create", "1" }, { "active", "1" } })["success"]
                         .boolValue())
            << bad.name << "/" << bad.email;
    }

    // The lower-case name still finds the account, whose name comes back with its stored capitals.
    // The new token becomes a second device.
    auto in = central({ { "cmd", "push" }, { "username", "fresh" }, { "password", "pw1" }, { "token", "<cd>" }, { "active", "1" } });
    ASSERT_TRUE(in["success"].boolValue());
    EXPECT_EQ(in["data"]["username"].string(), "Fresh");
    EXPECT_EQ(devices(), (std::vector<std::string> { "Fresh <ab>", "Fresh <cd>" }));

    // A wrong password with active 0 is refused and leaves both devices. The right password with
    // active 0 then removes them, leaving the table empty.
    auto refused = central({ { "cmd", "push" }, { "username", "fresh" }, { "password", "pw2" }, { "active", "0" } });
    EXPECT_FALSE(refused["success"].boolValue());
    EXPECT_FALSE(refused.has("code"));
    EXPECT_EQ(devices().size(), 2u);
    EXPECT_TRUE(central({ { "cmd", "push" }, { "username", "fresh" }, { "password", "pw1" }, { "active", "0" } })["success"].boolValue());
    EXPECT_TRUE(devices().empty());
}

}
