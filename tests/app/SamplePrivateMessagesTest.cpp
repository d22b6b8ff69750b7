/*
 * Checks private messages between two signed-in members over loopback HTTP, on top of the members
 * fixture's start, send and sign-in helpers. Each case starts a forum, gets a session cookie for
 * each member, then drives get_pm_folders, get_pms, get_pm, send_pm and delete_pm and reads the
 * JSON replies. The helpers added here sign in the moderator, list one folder page and pull out
 * the titles. Within a case the order of calls matters, because reading and answering a message
 * change its new_pm value and sending adds copies to both members' folders.
 */
#include "ModerationCommands.h"
#include "SampleForum.h"
#include "SampleMembersFixture.h"

#include "kit/base/Json.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The sample forum's private-message folders, lists, messages and deletion
// over loopback HTTP, between the two members who can sign in.
class SamplePrivateMessagesTest : public cqtest::SampleMembersFixture {
protected:
    // Signs in the second member with the moderator account's name and password, both read from
    // the forum's own database rather than written into the test.
    std::string marta()
    {
        const auto account = forum_->withDatabase([](auto& db) { return sample::ModerationCommands::moderatorAccount(db); });
        return signIn(account.first, account.second);
    }

    // Lists one page of a folder. By default it asks for page 1 at 10 per page, and every value
    // goes as a form string.
    kit::Value list(const std::string& cookie, const std::string& folder, const std::string& page = "1", const std::string& perPage = "10")
    {
        return send({ { "cmd", "get_pms" }, { "folderid", folder }, { "page", page }, { "perpage", perPage } }, cookie);
    }

    // Copies each message's title in the order the reply lists them, so tests can compare order as
    // well as content.
    static std::vector<std::string> titles(const kit::Value& reply)
    {
        std::vector<std::string> out;
        for (const auto& pm : reply["data"]["pms"].items())
            out.push_back(pm["title"].stringValue());
        return out;
    }

};

TEST_F(SamplePrivateMessagesTest, FoldersAndListsArePerPlatformAndPerMember)
{
    struct Case {
        const char* platform;
        const char* folders;
        const char* sentFolder;
        const char* clubFolder;
    };
    // Folder ids differ per platform. The sent folder is -1 for vb40 and phpbb30 but 2 for mybb16,
    // and only phpbb30 also lists Inbox and Sent Items among the folders.
    for (const Case& c : { Case { "vb40", R"({"1":"Saved","2":"Club notices"})", "-1", "2" },
             Case { "mybb16", R"({"3":"Saved","4":"Club notices"})", "2", "4" },
             Case { "phpbb30", R"({"0":"Inbox","-1":"Sent Items","1":"Saved","2":"Club notices"})", "-1", "2" } }) {
        SCOPED_TRACE(c.platform);
        // Each round replaces forum_ and client_ with new objects for the chosen platform.
        start(c.platform);
        const auto me = demo();
        EXPECT_EQ(send({ { "cmd", "get_pm_folders" } }, me)["data"]["folders"].toJson(), c.folders);

        // Of 17 club notices at 10 per page, page 2 holds the last 7. Because the newest come
        // first, notice #17 opens page 1 and #7 opens page 2.
        auto club = list(me, c.clubFolder, "2");
        EXPECT_EQ(club["data"]["total_pms"].intValue(), 17);
        EXPECT_EQ(titles(club).size(), 7u);
        EXPECT_EQ(titles(club).front(), "Club notice #7") << "newest first";

        auto sent = list(me, c.sentFolder);
        EXPECT_EQ(titles(sent), (std::vector<std::string> { "Re: Welcome aboard!" }));
        EXPECT_EQ(sent["data"]["pms"].items().front()["to_usernames"].stringValue(), "Marta");
        auto inbox = list(me, "0");
        ASSERT_GE(titles(inbox).size(), 3u);
        const auto& first = inbox["data"]["pms"].items().front();
        EXPECT_TRUE(first["id"].isString());
        EXPECT_EQ(first["new_pm"].intValue(), 1);
        EXPECT_FALSE(list(me, "99")["success"].boolValue()) << "no such folder";
        EXPECT_FALSE(send({ { "cmd", "get_pm_folders" } })["success"].boolValue()) << "signed out";
    }
}

TEST_F(SamplePrivateMessagesTest, TwoMembersWriteAnswerReadAndDelete)
{
    start();
    const auto me = demo();
    const auto her = marta();
    // The title and body carry <, >, & and ? on purpose, so the test can see that they come back
    // exactly as they were typed.
    ASSERT_TRUE(send({ { "cmd", "send_pm" }, { "recipients", "Marta" }, { "title", "Meet <up>?" }, { "message", "Pier at 5 & bring tea" } }, me)
                    ["success"]
                        .boolValue());

    auto inbox = list(her, "0");
    ASSERT_FALSE(titles(inbox).empty());
    EXPECT_EQ(titles(inbox).front(), "Meet <up>?");
    const std::string id = inbox["data"]["pms"].items().front()["id"].stringValue();
    // The id names the recipient's copy, so the sender is refused it even though they wrote it.
    EXPECT_FALSE(send({ { "cmd", "get_pm" }, { "pmid", id } }, me)["success"].boolValue()) << "only the owner's copy";

    auto pm = send({ { "cmd", "get_pm" }, { "pmid", id } }, her);
    ASSERT_TRUE(pm["success"].boolValue());
    EXPECT_EQ(pm["data"]["username"].stringValue(), "demo");
    EXPECT_EQ(pm["data"]["quotable"].stringValue(), "Pier at 5 & bring tea");
    // new_pm goes from 1 to 0 once get_pm has read the message. Answering it with its pmid below
    // sets it to 2.
    EXPECT_EQ(list(her, "0")["data"]["pms"].items().front()["new_pm"].intValue(), 0) << "read";

    ASSERT_TRUE(send({ { "cmd", "send_pm" }, { "recipients", "demo" }, { "title", "Re: Meet" }, { "message", "Yes" }, { "pmid", id } }, her)
                    ["success"]
                        .boolValue());
    EXPECT_EQ(list(her, "0")["data"]["pms"].items().front()["new_pm"].intValue(), 2) << "replied";
    // Her sent folder lists the new answer first, ahead of the sample welcome message she had
    // already sent.
    EXPECT_EQ(titles(list(her, "-1")), (std::vector<std::string> { "Re: Meet", "Welcome aboard!" }));
    EXPECT_EQ(list(her, "-1")["data"]["pms"].items().front()["to_usernames"].stringValue(), "demo");

    EXPECT_FALSE(send({ { "cmd", "delete_pm" }, { "pm", id } }, me)["success"].boolValue()) << "not demo's copy";
    ASSERT_TRUE(send({ { "cmd", "delete_pm" }, { "pm", id } }, her)["success"].boolValue());
    EXPECT_FALSE(send({ { "cmd", "get_pm" }, { "pmid", id } }, her)["success"].boolValue());
    // Deleting the recipient's copy leaves the sender's sent copy in place.
    EXPECT_EQ(titles(list(me, "-1")), (std::vector<std::string> { "Meet <up>?", "Re: Welcome aboard!" })) << "the sender's copy stays";
}

}
