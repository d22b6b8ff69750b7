#include "SampleDatabase.h"

#include "PasswordHash.h"

#include "kit/base/Log.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace sample {

namespace {

    constexpr const char* kStoreTable = "sample_store";

    std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw std::runtime_error("cannot read the fixture " + path.string());
        }
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The fixture scripts in the order they run: the shared two first, then
    // each feature's in name order.
    std::vector<std::filesystem::path> scripts(const std::string& fixtureDir, const std::string& overlay)
    {
        std::vector<std::filesystem::path> further;
        for (const auto& entry : std::filesystem::directory_iterator(fixtureDir)) {
            const auto name = entry.path().filename().string();
            if (entry.path().extension() == ".sql" && name != "schema.sql" && name != "content.sql")
                further.push_back(entry.path());
        }
        std::sort(further.begin(), further.end());
        further.insert(further.begin(), { std::filesystem::path(fixtureDir) / "schema.sql", std::filesystem::path(fixtureDir) / "content.sql" });
        if (!overlay.empty())
            further.emplace_back(overlay);
        return further;
    }

    // FNV-1a over the scripts' names and texts: a kept database built from
    // other scripts is built again.
    std::string fingerprintOf(const std::vector<std::filesystem::path>& paths)
    {
        std::uint64_t hash = 14695981039346656037ull;
        const auto mix = [&hash](const std::string& text) {
            for (const unsigned char c : text) {
                hash ^= c;
                hash *= 1099511628211ull;
            }
            hash ^= 0xff;
            hash *= 1099511628211ull;
        };
        for (const auto& path : paths) {
            mix(path.filename().string());
            mix(readFile(path));
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        return hex;
    }

    std::string storedValue(SQLite::Database& db, const char* key)
    {
        SQLite::Statement query(db, std::string("SELECT value FROM ") + kStoreTable + " WHERE key = ?");
        query.bind(1, key);
        return query.executeStep() ? query.getColumn(0).getString() : std::string();
    }

}

SampleDatabase::SampleDatabase(const std::string& fixtureDir, const std::string& forumURL, const std::string& overlay,
    const std::string& file)
    : db_(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
{
    const std::string fingerprint = file.empty() ? std::string() : fingerprintOf(scripts(fixtureDir, overlay));
    if (!file.empty() && reopen(file, fingerprint, forumURL))
        return;
    build(fixtureDir, overlay, forumURL);
    if (!file.empty())
        keepIn(file, fingerprint, forumURL);
}

void SampleDatabase::build(const std::string& fixtureDir, const std::string& overlay, const std::string& forumURL)
{
    db_.exec("PRAGMA foreign_keys = ON");
    for (const auto& path : scripts(fixtureDir, overlay))
        runScript(path.string());
    // Pictures in posts point at this server, whose port is only known now.
    replaceForumURL("{forum}", forumURL);
}

void SampleDatabase::replaceForumURL(const std::string& from, const std::string& to)
{
    for (const char* sql : { "UPDATE posts SET html = replace(html, ?1, ?2)",
             "UPDATE private_messages SET html = replace(html, ?1, ?2)",
             "UPDATE conversation_messages SET html = replace(html, ?1, ?2)",
             "UPDATE users SET signature = replace(signature, ?1, ?2)" }) {
        SQLite::Statement update(db_, sql);
        update.bind(1, from);
        update.bind(2, to);
        update.exec();
    }
}

bool SampleDatabase::reopen(const std::string& file, const std::string& fingerprint, const std::string& forumURL)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    try {
        SQLite::Database kept(file, SQLite::OPEN_READWRITE);
        if (!kept.tableExists(kStoreTable) || storedValue(kept, "fixture") != fingerprint) {
            kit::Log::warning("sample forum: the fixture changed since " + file + " was kept; it starts afresh");
            return false;
        }
        const std::string keptURL = storedValue(kept, "forum_url");
        db_ = std::move(kept);
        db_.exec("PRAGMA foreign_keys = ON");
        if (keptURL != forumURL) {
            SQLite::Transaction moving(db_);
            replaceForumURL(keptURL, forumURL);
            SQLite::Statement update(db_, std::string("UPDATE ") + kStoreTable + " SET value = ? WHERE key = 'forum_url'");
            update.bind(1, forumURL);
            update.exec();
            moving.commit();
        }
        return true;
    } catch (const std::exception& e) {
        kit::Log::warning("sample forum: " + file + " cannot be used (" + e.what() + "); it starts afresh");
        db_ = SQLite::Database(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        return false;
    }
}

void SampleDatabase::keepIn(const std::string& file, const std::string& fingerprint, const std::string& forumURL)
{
    db_.exec(std::string("CREATE TABLE ") + kStoreTable + " (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    for (const auto& [key, value] : { std::pair<const char*, std::string> { "fixture", fingerprint }, { "forum_url", forumURL } }) {
        SQLite::Statement insert(db_, std::string("INSERT INTO ") + kStoreTable + " (key, value) VALUES (?, ?)");
        insert.bind(1, key);
        insert.bind(2, value);
        insert.exec();
    }
    // Built in memory and written at once: statement by statement, a file
    // would wait for the disk at each one.
    const std::filesystem::path path(file);
    const std::filesystem::path partial = path.string() + ".part";
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    std::filesystem::remove(partial, ec);
    {
        SQLite::Statement vacuum(db_, "VACUUM INTO ?");
        vacuum.bind(1, partial.string());
        vacuum.exec();
    }
    std::filesystem::rename(partial, path);
    db_ = SQLite::Database(file, SQLite::OPEN_READWRITE);
    db_.exec("PRAGMA foreign_keys = ON");
}

void SampleDatabase::runScript(const std::string& path)
{
    // The fixture is the repository's own script, not outside input.
    db_.exec(readFile(path));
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
