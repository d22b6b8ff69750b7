#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sample {

struct SampleUser {
    std::int64_t id = 0;
    std::string username;
    std::string usertitle;
    std::string avatar;
};

struct SampleUnparsableReport {
    std::string url;
    std::optional<std::string> postdata;
    std::string response;
    std::string version;
    std::string appname;
    std::string status;
};

// The sample forum's content and what the client has sent, in an SQLite
// database built from the fixture scripts: in memory, afresh at every start,
// or kept in a file, so that what was posted is there at the next start.
// Values from requests only ever reach SQL through bound parameters.
class SampleDatabase {
public:
    // Runs "schema.sql" and "content.sql" from `fixtureDir`, the other
    // scripts there and then `overlay` (a path; empty for none). Throws when
    // a script is missing or fails. The forum's own addresses in its HTML
    // stay "{forum}/..." (SampleText::withForumURL fills them in when sent).
    //
    // With a `file`, the database lives there: built as above the first
    // time, and again whenever the scripts changed since (the old file is
    // replaced); otherwise opened as it was left.
    SampleDatabase(const std::string& fixtureDir, const std::string& overlay = {}, const std::string& file = {});

    SampleDatabase(const SampleDatabase&) = delete;
    SampleDatabase& operator=(const SampleDatabase&) = delete;

    // The fixture's account is published with this password; the database
    // keeps only its salted hash.
    static constexpr std::string_view kDemoPassword = "sample-pass";

    // The account that can sign in: name and password (the first user with a
    // password, whose password must be kDemoPassword); empty when there is none.
    std::pair<std::string, std::string> account();

    // The user when the name exists (compared without regard to case) and the
    // password matches its salted hash; no user for an account without a password.
    std::optional<SampleUser> signIn(std::string_view username, std::string_view password);
    std::optional<SampleUser> user(std::int64_t id);

    // Badge counts: unread inbox messages, and subscribed threads with new
    // posts, deleted threads only when the member may see them.
    int unreadMessages(std::int64_t userID);
    int subscriptionsWithNews(std::int64_t userID, bool withDeletedThreads);

    void savePushToken(std::int64_t userID, std::string_view token);
    std::vector<std::pair<std::int64_t, std::string>> pushTokens();

    void saveCheckIn(std::int64_t forumID);
    std::vector<std::int64_t> checkIns();

    void saveUnparsableReport(const SampleUnparsableReport& report);
    std::vector<SampleUnparsableReport> unparsableReports();

    // For commands that need queries of their own.
    SQLite::Database& connection() { return db_; }

private:
    void build(const std::string& fixtureDir, const std::string& overlay);
    void runScript(const std::string& path);
    // Opens the kept file when it was built from these scripts; false when
    // there is none to use.
    bool reopen(const std::string& file, const std::string& fingerprint, const std::string& fixtureDir,
        const std::string& overlay);
    // A file kept before the forum's addresses were kept as "{forum}" holds
    // them whole, with the base URL it was kept under: they become "{forum}"
    // again where the forum wrote them (its fixture's rows as built, the
    // pictures at the end of a post), and nowhere else.
    void keepForumAddresses(const std::string& fixtureDir, const std::string& overlay, const std::string& keptURL);
    // Writes the database built in memory to the file and goes on there.
    void keepIn(const std::string& file, const std::string& fingerprint);

    SQLite::Database db_;
};

}
