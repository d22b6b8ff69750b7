#include "SampleDatabase.h"

#include "PasswordHash.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace sample {

SampleDatabase::SampleDatabase(const std::string& fixtureDir, const std::string& forumURL, const std::string& overlay)
    : db_(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
{
    db_.exec("PRAGMA foreign_keys = ON");
    runScript(fixtureDir + "/schema.sql");
    runScript(fixtureDir + "/content.sql");
    // Each feature keeps its tables and rows in a script of its own, run in
    // name order after the shared ones.
    std::vector<std::filesystem::path> further;
    for (const auto& entry : std::filesystem::directory_iterator(fixtureDir)) {
        const auto name = entry.path().filename().string();
        if (entry.path().extension() == ".sql" && name != "schema.sql" && name != "content.sql")
            further.push_back(entry.path());
    }
    std::sort(further.begin(), further.end());
    for (const auto& path : further)
        runScript(path.string());
    if (!overlay.empty())
        runScript(overlay);

    // Pictures in posts point at this server, whose port is only known now.
    for (const char* sql : { "UPDATE posts SET html = replace(html, '{forum}', ?)",
             "UPDATE private_messages SET html = replace(html, '{forum}', ?)",
             "UPDATE users SET signature = replace(signature, '{forum}', ?)" }) {
        SQLite::Statement update(db_, sql);
        update.bind(1, forumURL);
        update.exec();
    }
}

void SampleDatabase::runScript(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read the fixture " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The fixture is the repository's own script, not outside input.
    db_.exec(text.str());
}

std::pair<std::string, std::string> SampleDatabase::account()
{
    SQLite::Statement query(db_, "SELECT username, password_salt, password_hash FROM users"
                                 " WHERE password_salt IS NOT NULL AND password_hash IS NOT NULL ORDER BY id LIMIT 1");
    // Only the published password is ever named, and only when it is the account's.
    if (!query.executeStep()
        || !PasswordHash::matches(kDemoPassword, query.getColumn(1).getString(), query.getColumn(2).getString())) {
        return {};
    }
    return { query.getColumn(0).getString(), std::string(kDemoPassword) };
}

std::optional<SampleUser> SampleDatabase::signIn(std::string_view username, std::string_view password)
{
    SQLite::Statement query(db_, "SELECT id, password_salt, password_hash FROM users"
                                 " WHERE username = ? AND password_salt IS NOT NULL AND password_hash IS NOT NULL");
    query.bind(1, std::string(username));
    if (!query.executeStep()
        || !PasswordHash::matches(password, query.getColumn(1).getString(), query.getColumn(2).getString())) {
        return std::nullopt;
    }
    return user(query.getColumn(0).getInt64());
}

std::optional<SampleUser> SampleDatabase::user(std::int64_t id)
{
    SQLite::Statement query(db_, "SELECT id, username, usertitle, coalesce(avatar, '') FROM users WHERE id = ?");
    query.bind(1, id);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return SampleUser { query.getColumn(0).getInt64(), query.getColumn(1).getString(),
        query.getColumn(2).getString(), query.getColumn(3).getString() };
}

int SampleDatabase::unreadMessages(std::int64_t userID)
{
    SQLite::Statement query(db_,
        "SELECT count(*) FROM private_messages WHERE owner_id = ? AND folder_id <> -1 AND unread <> 0");
    query.bind(1, userID);
    query.executeStep();
    return query.getColumn(0).getInt();
}

int SampleDatabase::subscriptionsWithNews(std::int64_t userID, bool withDeletedThreads)
{
    SQLite::Statement query(db_, "SELECT count(*) FROM subscriptions s WHERE s.user_id = ? AND s.new_posts > 0"
                                 " AND (? OR NOT EXISTS (SELECT 1 FROM deleted_threads d WHERE d.thread_id = s.thread_id))");
    query.bind(1, userID);
    query.bind(2, withDeletedThreads ? 1 : 0);
    query.executeStep();
    return query.getColumn(0).getInt();
}

void SampleDatabase::savePushToken(std::int64_t userID, std::string_view token)
{
    SQLite::Statement insert(db_, "INSERT OR IGNORE INTO push_tokens (user_id, token) VALUES (?, ?)");
    insert.bind(1, userID);
    insert.bind(2, std::string(token));
    insert.exec();
}

std::vector<std::pair<std::int64_t, std::string>> SampleDatabase::pushTokens()
{
    std::vector<std::pair<std::int64_t, std::string>> tokens;
    SQLite::Statement query(db_, "SELECT user_id, token FROM push_tokens ORDER BY rowid");
    while (query.executeStep()) {
        tokens.emplace_back(query.getColumn(0).getInt64(), query.getColumn(1).getString());
    }
    return tokens;
}

void SampleDatabase::saveCheckIn(std::int64_t forumID)
{
    SQLite::Statement insert(db_, "INSERT INTO checkins (forum_id) VALUES (?)");
    insert.bind(1, forumID);
    insert.exec();
}

std::vector<std::int64_t> SampleDatabase::checkIns()
{
    std::vector<std::int64_t> ids;
    SQLite::Statement query(db_, "SELECT forum_id FROM checkins ORDER BY id");
    while (query.executeStep()) {
        ids.push_back(query.getColumn(0).getInt64());
    }
    return ids;
}

void SampleDatabase::saveUnparsableReport(const SampleUnparsableReport& report)
{
    SQLite::Statement insert(db_,
        "INSERT INTO unparsable_reports (url, postdata, response, version, appname, status) VALUES (?, ?, ?, ?, ?, ?)");
    insert.bind(1, report.url);
    if (report.postdata) {
        insert.bind(2, *report.postdata);
    } else {
        insert.bind(2);
    }
    insert.bind(3, report.response);
    insert.bind(4, report.version);
    insert.bind(5, report.appname);
    insert.bind(6, report.status);
    insert.exec();
}

std::vector<SampleUnparsableReport> SampleDatabase::unparsableReports()
{
    std::vector<SampleUnparsableReport> reports;
    SQLite::Statement query(db_, "SELECT url, postdata, response, version, appname, status FROM unparsable_reports ORDER BY id");
    while (query.executeStep()) {
        SampleUnparsableReport r;
        r.url = query.getColumn(0).getString();
        if (!query.getColumn(1).isNull()) {
            r.postdata = query.getColumn(1).getString();
        }
        r.response = query.getColumn(2).getString();
        r.version = query.getColumn(3).getString();
        r.appname = query.getColumn(4).getString();
        r.status = query.getColumn(5).getString();
        reports.push_back(std::move(r));
    }
    return reports;
}

}
