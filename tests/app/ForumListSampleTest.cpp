// The forum lists against the sample forum: its answers per platform, and
// the real client paging a forum and a search to their ends over loopback.

#include "SampleForum.h"
#include "core/ForumScreenFixture.h"

#include "core/ButtonTableItem.h"
#include "kit/base/Json.h"
#include "kit/net/HttpClient.h"
#include "reading/ForumTableViewController.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <set>
#include <string>
#include <utility>

namespace {

using sample::SampleForum;

// Builds options that differ from the defaults only in the platform name, so each test picks the
// platform the sample forum imitates, such as "vb40" or "xen10".
SampleForum::Options on(const std::string& platform)
{
    SampleForum::Options options;
    options.platform = platform;
    return options;
}

// Talks to the sample forum directly with httplib rather than through the client's stack, so each
// test sees the raw JSON replies and the cookies the server sets.
class SampleForumListsTest : public testing::Test {
protected:
    // Each call replaces the forum and the client the fixture holds. The client connects to
    // whatever port the started forum reports, which is why start is given 0 rather than a fixed
    // port. Callers looping over platforms stop the previous forum before calling this again.
    void start(const std::string& platform)
    {
        forum_ = std::make_unique<SampleForum>(on(platform));
        forum_->start(0);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", forum_->port());
        // httplib gives up after 5 s; a sign-in on a loaded machine may take longer, never half a minute.
        client_->set_read_timeout(30, 0);
    }

    // One request's outcome: the parsed reply and the cookie the server set, cut to its name=value
    // part so it can be sent straight back as a Cookie header.
    struct Exchange {
        kit::Value reply;
        std::string setCookie;
    };

    // Posts the form fields to the forum's request endpoint, adding a Cookie header only when
    // cookie is non-empty. With no reply at all, it records a failure and answers an empty
    // Exchange, so the test carries on against an empty reply.
    Exchange post(const httplib::Params& fields, const std::string& cookie = {})
    {
        httplib::Headers headers;
        if (!cookie.empty()) {
            headers.emplace("Cookie", cookie);
        }
        auto result = client_->Post("/forum/colloquo/request.php", headers, fields);
        Exchange e;
        if (!result) {
            ADD_FAILURE() << "no reply";
            return e;
        }
        // A body that is not JSON becomes an empty kit::Value instead of stopping the test.
        e.reply = kit::Json::parse(result->body).value_or(kit::Value());
        if (result->has_header("Set-Cookie")) {
            const auto header = result->get_header_value("Set-Cookie");
            // Only the text before the first ';' is kept; for example "sample_unlock=abc; Path=/"
            // becomes "sample_unlock=abc".
            e.setCookie = header.substr(0, header.find(';'));
        }
        return e;
    }

    std::unique_ptr<SampleForum> forum_;
    std::unique_ptr<httplib::Client> client_;
};

// Forum 4 answers code 54 both without a password and with a wrong one. The right password returns
// its one thread and sets a cookie.
TEST_F(SampleForumListsTest, AProtectedForumOpensWithItsPasswordAndStaysOpenForThatVisitor)
{
    start("vb40");
    auto locked = post({ { "cmd", "get_forum" }, { "forumid", "4" } });
    EXPECT_FALSE(locked.reply["success"].boolValue());
    EXPECT_EQ(locked.reply["code"].intValue(), 54);
    auto wrong = post({ { "cmd", "get_forum" }, { "forumid", "4" }, { "password", "guess" } });
    EXPECT_EQ(wrong.reply["code"].intValue(), 54);

    auto right = post({ { "cmd", "get_forum" }, { "forumid", "4" }, { "password", "letmein" } });
    ASSERT_TRUE(right.reply["success"].boolValue()) << right.reply.toJson();
    EXPECT_EQ(right.reply["data"]["threads"].size(), 1u);
    ASSERT_FALSE(right.setCookie.empty());
    // The unlock cookie alone, with no password, is enough to open a later page of the same forum.
    auto again = post({ { "cmd", "get_forum" }, { "forumid", "4" }, { "page", "2" } }, right.setCookie);
    EXPECT_TRUE(again.reply["success"].boolValue());
    // A made-up token unlocks nothing.
    auto forged = post({ { "cmd", "get_forum" }, { "forumid", "4" } }, "sample_unlock=0123");
    EXPECT_EQ(forged.reply["code"].intValue(), 54);
}

// xen10 answers a search with a searchid that search_searchid pages by. phpbb30 gives none, so the
// same follow-up fails there. The two also answer an empty search differently.
TEST_F(SampleForumListsTest, SearchesPageByIdOrByCriteriaAsThePlatformDoes)
{
    for (const std::string platform : { "xen10", "phpbb30" }) {
        SCOPED_TRACE(platform);
        start(platform);
        // Every expectation that differs between the two platforms keys off this flag.
        const bool byID = platform == "xen10";
        auto first = post({ { "cmd", "search" }, { "query", "talk" }, { "perpage", "10" }, { "page", "1" } });
        ASSERT_TRUE(first.reply["success"].boolValue()) << first.reply.toJson();
        const auto& data = first.reply["data"];
        EXPECT_EQ(data["threads"].size(), 10u);
        EXPECT_GT(data["total_threads"].intValue(), 20);
        EXPECT_EQ(data.has("searchid"), byID);

        // On phpbb30 the first reply has no searchid, so this sends the searchid field of a reply
        // that lacks one and expects the request to fail.
        auto next = post({ { "cmd", "search_searchid" }, { "searchid", data["searchid"].stringValue() }, { "perpage", "10" }, { "page", "2" } },
            first.setCookie);
        EXPECT_EQ(next.reply["success"].boolValue(), byID) << next.reply.toJson();
        if (byID) {
            // Page 2 of 10 must start with a different thread than page 1.
            EXPECT_NE(next.reply["data"]["threads"][0]["thread_id"], data["threads"][0]["thread_id"]);
        }

        auto none = post({ { "cmd", "search" }, { "query", "no such words anywhere" } });
        const auto& threads = none.reply["data"]["threads"];
        // A search with no hits answers no threads on xen10, but on phpbb30 answers one row whose
        // "error" member is present and null.
        if (byID) {
            EXPECT_EQ(threads.size(), 0u);
        } else {
            ASSERT_EQ(threads.size(), 1u);
            EXPECT_TRUE(threads[0].has("error"));
            EXPECT_TRUE(threads[0]["error"].isNull());
        }
        // Stopped here because the next iteration's start replaces forum_.
        forum_->stop();
    }
}

// A guest's search results stay bound to the sample_searcher cookie set with them. Each paging is
// filtered by what that guest can read at that moment, and a search ages out after an hour.
TEST_F(SampleForumListsTest, AGuestsSearchIsTheirsAloneShowsWhatTheyMayStillReadAndExpires)
{
    start("xen10");
    // The first guest unlocks the Staff Lounge and finds its thread.
    const auto unlock = post({ { "cmd", "get_forum" }, { "forumid", "4" }, { "password", "letmein" } }).setCookie;
    // Finding the protected forum's thread needs the unlock cookie. The reply's own Set-Cookie is
    // the searcher cookie, checked below.
    auto found = post({ { "cmd", "search" }, { "query", "Moderator notes" }, { "titleonly", "1" } }, unlock);
    ASSERT_EQ(found.reply["data"]["total_threads"].intValue(), 1) << found.reply.toJson();
    const std::string searchID = found.reply["data"]["searchid"].stringValue();
    const std::string searcher = found.setCookie;
    // rfind from position 0 tests only the prefix.
    ASSERT_EQ(searcher.rfind("sample_searcher=", 0), 0u) << searcher;
    const auto page = [&](const std::string& cookie) {
        return post({ { "cmd", "search_searchid" }, { "searchid", searchID } }, cookie).reply;
    };
    // Both cookies joined with "; ", as one Cookie header carries them, page the search and still
    // see the protected thread.
    EXPECT_EQ(page(searcher + "; " + unlock)["data"]["total_threads"].intValue(), 1);

    // Another guest, with no cookie or a made-up one, cannot page it, even
    // holding the password; without it the finder no longer sees the thread.
    for (const std::string& other : { std::string(), std::string("sample_searcher=0123"), unlock }) {
        EXPECT_EQ(page(other)["message"].stringValue(), "That search has expired. Please search again.") << other;
    }
    // The searcher cookie without the unlock still pages the search, but the protected thread is
    // filtered out, leaving a total of 0.
    const auto withoutPassword = page(searcher);
    ASSERT_TRUE(withoutPassword["success"].boolValue()) << withoutPassword.toJson();
    EXPECT_EQ(withoutPassword["data"]["total_threads"].intValue(), 0);

    // An hour on, the search cannot be paged, and the next search drops it.
    const auto stored = [&] {
        // Counts the rows stored for this search id, read through the forum's own database access.
        return forum_->withDatabase([&](sample::SampleDatabase& db) {
            return db.connection().execAndGet("SELECT count(*) FROM searches WHERE id = " + searchID).getInt();
        });
    };
    // Moves every stored search's creation time back 3601 seconds, one second past an hour,
    // instead of waiting.
    forum_->withDatabase([](sample::SampleDatabase& db) { return db.connection().exec("UPDATE searches SET created = created - 3601"); });
    // Paging refuses the aged search but leaves its row in place; only the same searcher's next
    // search removes it.
    EXPECT_FALSE(page(searcher + "; " + unlock)["success"].boolValue());
    EXPECT_EQ(stored(), 1);
    post({ { "cmd", "search" }, { "query", "talk" } }, searcher);
    EXPECT_EQ(stored(), 0);
}

// In search words and user names, % and _ must match themselves.
TEST_F(SampleForumListsTest, SearchWordsAndNamesMatchTheirWildcardCharactersLiterally)
{
    start("xen10");
    // The welcome post links to "Photo%20of%20the%20Week"; nobody's name has % or _ in it.
    const struct {
        const char* field;
        const char* value;
        int threads;
    } cases[] = {
        { "query", "o%20o", 1 },
        { "query", "o_20o", 0 },
        { "searchuser", "%", 0 },
        { "searchuser", "_", 0 },
    };
    for (const auto& c : cases) {
        auto found = post({ { "cmd", "search" }, { c.field, c.value } }).reply;
        EXPECT_EQ(found["data"]["total_threads"].intValue(), c.threads) << c.field << " " << c.value;
    }
    // A fragment of a name still matches, so searchuser looks for names that contain the text.
    EXPECT_GT(post({ { "cmd", "search" }, { "searchuser", "art" } }).reply["data"]["total_threads"].intValue(), 0) << "part of a name finds it";
}

// The real client, its HTTP stack and the system clock against the sample forum.
class ForumListOverLoopbackTest : public cqtest::ForumScreenFixture {
protected:
    // Clears the HTTP client's transport and puts a system clock on the main run loop, so requests
    // and waits run for real against the loopback server. The forum's URL is then cached under
    // kForumID with the chosen platform, and only the forum-list route is mapped.
    void startOn(const std::string& platform)
    {
        forum_ = std::make_unique<SampleForum>(on(platform));
        forum_->start(0);
        kit::HttpClient::shared().setTransport(nullptr);
        kit::RunLoop::main().setClock(std::make_shared<kit::SystemClock>());
        ASSERT_TRUE(hub().cacheForumInfo(kForumID, "Sample", forum_->forumURL(), std::nullopt, std::nullopt));
        hub().setForumPlatform(platform);
        mapStandardRoutes({ "lk://forumTableView/(initWithForumID:)" });
    }

    // The fixture tears down first. stop is called whenever a forum was started, even when the
    // test already stopped it; forum_ is null only if startOn never ran.
    void TearDown() override
    {
        ForumScreenFixture::TearDown();
        if (forum_) {
            forum_->stop();
        }
    }

    bool settle(const std::shared_ptr<cq::ForumTableViewController>& screen)
    {
        // Answers false when the screen has not finished loading and fetching its list within the
        // limit of 20.
        return kit::RunLoop::main().runUntil([&] { return screen->loaded() && !screen->isLoadingList(); }, 20);
    }

    std::shared_ptr<cq::ButtonTableItem> viewingRow()
    {
        // The last row of the last section holds the "Viewing N of M" caption and, while more
        // pages remain, the Load More button. The cast answers null when that row is some other
        // kind of item.
        auto table = visibleTable();
        const int last = table->numberOfSections() - 1;
        return std::dynamic_pointer_cast<cq::ButtonTableItem>(table->objectAtIndexPath({ last, table->numberOfRowsInSection(last) - 1 }));
    }

    // Opens the list and presses "Load More" until the list ends.
    std::shared_ptr<cq::ForumTableViewController> pageToTheEnd(const std::string& url, const std::string& button)
    {
        open(url);
        auto screen = topScreen<cq::ForumTableViewController>();
        if (!screen || !settle(screen)) {
            ADD_FAILURE() << "the list did not load\n" << describeScreens();
            return nullptr;
        }
        // The loop goes on while the last row still has button text. After 20 presses, the screen
        // is returned as it stands, and the count checks show any shortfall.
        for (int presses = 0; viewingRow() && viewingRow()->cButtonText() && presses < 20; ++presses) {
            auto table = visibleTable();
            const int last = table->numberOfSections() - 1;
            // The last row is scrolled to the bottom of the view, without animation, before its
            // button is pressed.
            table->scrollToRowAtIndexPath({ last, table->numberOfRowsInSection(last) - 1 }, kit::TableViewScrollPosition::Bottom, false);
            if (!pressButton(button) || !settle(screen)) {
                ADD_FAILURE() << "Load More failed\n" << describeScreens();
                return nullptr;
            }
        }
        return screen;
    }

    // The set drops duplicates, so its size falls below the row count if a page was fetched twice.
    static std::set<std::string> threadIDs(const cq::ForumTableViewController& screen)
    {
        std::set<std::string> ids;
        for (const auto& thread : screen.threadData()) {
            ids.insert(thread["thread_id"].stringValue());
        }
        return ids;
    }

    std::unique_ptr<SampleForum> forum_;
};

// For each platform, forum 12 pages to all 63 threads, and a search for "talk" pages to its
// reported total.
TEST_F(ForumListOverLoopbackTest, AForumAndASearchArePagedToTheirEndsOnEitherPlatform)
{
    for (const std::string platform : { "phpbb30", "xen10" }) {
        SCOPED_TRACE(platform);
        startOn(platform);
        auto offTopic = pageToTheEnd("lk://forumTableView/12", "Load More Threads");
        ASSERT_TRUE(offTopic);
        EXPECT_EQ(offTopic->totalThreads(), 63);
        EXPECT_EQ(threadIDs(*offTopic).size(), 63u);
        EXPECT_EQ(viewingRow()->caption(), "Viewing 63 of 63 threads.");
        // The forum's sticky and announcement sit in the header strip.
        ASSERT_TRUE(offTopic->headerBar());
        // The header strip counts 3 items for this forum.
        EXPECT_EQ(offTopic->headerBar()->items().size(), 3u);

        auto found = pageToTheEnd("lk://forumTableView/searchresults?query=talk", "Load More Threads");
        ASSERT_TRUE(found);
        EXPECT_GT(found->totalThreads(), 20);
        // Distinct ids equal to the reported total means that paging neither skipped nor repeated
        // a thread.
        EXPECT_EQ(static_cast<int>(threadIDs(*found).size()), found->totalThreads());
        EXPECT_FALSE(viewingRow()->cButtonText());
        // Closing the client's connections lets the server stop at once.
        kit::HttpClient::resetShared();
        forum_->stop();
        // Two presses pop the search list and the forum list before the next platform's startOn.
        pressBack();
        pressBack();
    }
}

}
