/*
 * Builds or reopens the sample forum's SQLite database and runs the single-statement queries the
 * commands need. The constructor starts from an empty in-memory database. With a file name it
 * first tries to reopen a kept file whose stored fingerprint matches the fixture scripts;
 * otherwise it runs the scripts in memory, writes the result to the file and switches to it. In a
 * kept file a side table holds the fingerprint and a marker saying that rows store the forum's own
 * addresses as a placeholder. keepForumAddresses converts a kept file that lacks the marker once.
 */
#include "SampleDatabase.h"

#include "PasswordHash.h"
#include "SampleText.h"
#include "UploadCommands.h"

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

    // A key/value side table that only kept files have; a database built without a file never gets
    // it.
    constexpr const char* kStoreTable = "sample_store";

    // Reads the whole file as bytes; a missing file throws, and from the constructor the exception
    // reaches the caller.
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
        // Only .sql files directly inside fixtureDir are taken. The paths share one folder, so
        // sorting them orders by file name. The overlay, if given, runs after every fixture
        // script.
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
        // After each text an extra 0xff round is mixed in, so where one text ends and the next
        // begins is part of the hash: "ab" then "c" is hashed apart from "a" then "bc". Renaming,
        // editing, adding or removing a script, or changing the overlay, changes the fingerprint.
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
        // 16 hex digits plus the terminator fill hex[17].
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        return hex;
    }

    std::string storedValue(SQLite::Database& db, const char* key)
    {
        SQLite::Statement query(db, std::string("SELECT value FROM ") + kStoreTable + " WHERE key = ?");
        query.bind(1, key);
        // A missing key gives empty, just as a stored empty value does.
        return query.executeStep() ? query.getColumn(0).getString() : std::string();
    }

    void setStoredValue(SQLite::Database& db, const char* key, const std::string& value)
    {
        // With key as the primary key, storing a key again overwrites its value.
        SQLite::Statement insert(db, std::string("INSERT OR REPLACE INTO ") + kStoreTable + " (key, value) VALUES (?, ?)");
        insert.bind(1, key);
        insert.bind(2, value);
        insert.exec();
    }

    // Says that the file keeps the forum's own addresses as "{forum}".
    constexpr const char* kAddressesKey = "forum_addresses";

}

SampleDatabase::SampleDatabase(const std::string& fixtureDir, const std::string& overlay, const std::string& file)
    : db_(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
{
    // Computed only when a file is used, since it reads every script.
    const std::string fingerprint = file.empty() ? std::string() : fingerprintOf(scripts(fixtureDir, overlay));
    // A usable kept file replaces the in-memory database, and nothing is rebuilt.
    if (!file.empty() && reopen(file, fingerprint, fixtureDir, overlay))
        return;
    build(fixtureDir, overlay);
    if (!file.empty())
        keepIn(file, fingerprint);
}

void SampleDatabase::build(const std::string& fixtureDir, const std::string& overlay)
{
    // Foreign keys are a per-connection setting, off by default in SQLite, so they are switched on
    // before any script runs.
    db_.exec("PRAGMA foreign_keys = ON");
    for (const auto& path : scripts(fixtureDir, overlay))
        runScript(path.string());
}

// Returns false for a missing file, a file without the side table, a fingerprint mismatch or any
// SQLite error, leaving or putting back an empty in-memory db_; the constructor then rebuilds and
// overwrites the file.
bool SampleDatabase::reopen(const std::string& file, const std::string& fingerprint, const std::string& fixtureDir,
    const std::string& overlay)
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
        db_ = std::move(kept);
        db_.exec("PRAGMA foreign_keys = ON");
    } catch (const std::exception& e) {
        kit::Log::warning("sample forum: " + file + " cannot be used (" + e.what() + "); it starts afresh");
        db_ = SQLite::Database(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        return false;
    }
    // Without the marker, rows are taken to hold the URL stored under forum_url, and they are
    // converted inside one transaction.
    if (storedValue(db_, kAddressesKey).empty()) {
        try {
            keepForumAddresses(fixtureDir, overlay, storedValue(db_, "forum_url"));
        } catch (const std::exception& e) {
            // Nothing was changed: the posts keep what they had, and the next start tries again.
            kit::Log::warning("sample forum: the addresses kept in " + file + " cannot be moved (" + e.what() + ")");
        }
    }
    return true;
}

// Everything runs in one transaction that is committed only at the end, so a throw changes
// nothing. With an empty keptURL, only the marker is set and forum_url is removed.
void SampleDatabase::keepForumAddresses(const std::string& fixtureDir, const std::string& overlay, const std::string& keptURL)
{
    SQLite::Transaction moving(db_);
    if (!keptURL.empty()) {
        // A row is the fixture's as long as it holds what the fixture built
        // there with that URL filled in; a member's post or an edited one
        // never does.
        SampleDatabase fixture(fixtureDir, overlay);
        static constexpr std::pair<const char*, const char*> rows[] = {
            { "SELECT id, html FROM posts WHERE instr(html, ?1) > 0",
                "UPDATE posts SET html = ?1 WHERE id = ?2 AND html = replace(?1, ?3, ?4)" },
            { "SELECT id, html FROM private_messages WHERE instr(html, ?1) > 0",
                "UPDATE private_messages SET html = ?1 WHERE id = ?2 AND html = replace(?1, ?3, ?4)" },
            { "SELECT id, html FROM conversation_messages WHERE instr(html, ?1) > 0",
                "UPDATE conversation_messages SET html = ?1 WHERE id = ?2 AND html = replace(?1, ?3, ?4)" },
            { "SELECT id, signature FROM users WHERE instr(signature, ?1) > 0",
                "UPDATE users SET signature = ?1 WHERE id = ?2 AND signature = replace(?1, ?3, ?4)" },
        };
        const std::string placeholder(SampleText::kForumAddress);
        // For each fixture row that contains the placeholder P, the kept row with that id gets the
        // fixture text back only if it equals that text with P replaced by keptURL. With fixture
        // html "<a href='P/x'>" and keptURL U, a kept "<a href='U/x'>" is restored, and an edited
        // row is left alone.
        for (const auto& [select, update] : rows) {
            SQLite::Statement built(fixture.db_, select);
            built.bind(1, placeholder);
            SQLite::Statement restore(db_, update);
            while (built.executeStep()) {
                restore.bind(1, built.getColumn(1).getString());
                restore.bind(2, built.getColumn(0).getInt64());
                restore.bind(3, placeholder);
                restore.bind(4, keptURL);
                restore.exec();
                // reset lets the same prepared update be bound and run again for the next row.
                restore.reset();
            }
        }
        // The pictures a post claimed, at its end as the forum wrote them.
        SQLite::Statement claimed(db_, "SELECT id, html FROM posts WHERE id IN (SELECT post_id FROM uploads)");
        SQLite::Statement update(db_, "UPDATE posts SET html = ? WHERE id = ?");
        while (claimed.executeStep()) {
            const std::int64_t postID = claimed.getColumn(0).getInt64();
            std::string html = claimed.getColumn(1).getString();
            const std::string pictures = UploadCommands::picturesHTML(*this, postID);
            const std::string written = SampleText::withForumURL(pictures, keptURL);
            if (pictures.empty() || !html.ends_with(written))
                continue;
            html.replace(html.size() - written.size(), written.size(), pictures);
            update.bind(1, html);
            update.bind(2, postID);
            update.exec();
            update.reset();
        }
    }
    // The marker is written and forum_url deleted in the same transaction, so a failed conversion
    // leaves no marker and the next start tries again.
    setStoredValue(db_, kAddressesKey, std::string(SampleText::kForumAddress));
    db_.exec(std::string("DELETE FROM ") + kStoreTable + " WHERE key = 'forum_url'");
    moving.commit();
}

void SampleDatabase::keepIn(const std::string& file, const std::string& fingerprint)
{
    // The side table is created plainly, which works on a database that build has just made. The
    // fingerprint and the marker are stored before the copy, so the file holds both.
    db_.exec(std::string("CREATE TABLE ") + kStoreTable + " (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    setStoredValue(db_, "fixture", fingerprint);
    setStoredValue(db_, kAddressesKey, std::string(SampleText::kForumAddress));
    // Built in memory and written at once: statement by statement, a file
    // would wait for the disk at each one.
    const std::filesystem::path path(file);
    const std::filesystem::path partial = path.string() + ".part";
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    // VACUUM INTO needs a target that does not already hold a database, so a stale .part is
    // removed first; an error there, or in create_directories, is ignored.
    std::filesystem::remove(partial, ec);
    {
        SQLite::Statement vacuum(db_, "VACUUM INTO ?");
        vacuum.bind(1, partial.string());
        vacuum.exec();
    }
    // The complete copy takes the real name only once it is fully written; rename throws on
    // failure, and the exception reaches the constructor's caller.
    std::filesystem::rename(partial, path);
    db_ = SQLite::Database(file, SQLite::OPEN_READWRITE);
    db_.exec("PRAGMA foreign_keys = ON");
}

void SampleDatabase::runScript(const std::string& path)
{
    // The fixture is the repository's own script, not outside input.
    db_.exec(readFile(path));
}

// Takes only the lowest-id user with a stored password. If that user's password is not
// kDemoPassword, both strings come back empty and later users are not tried.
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

// Users without a salt or hash cannot sign in. On success the profile is loaded through user(), so
// it has the same shape as user(id) gives elsewhere.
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
    // A null avatar reads as empty through coalesce.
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
    // Messages in folder -1 are left out of the count.
    SQLite::Statement query(db_,
        "SELECT count(*) FROM private_messages WHERE owner_id = ? AND folder_id <> -1 AND unread <> 0");
    query.bind(1, userID);
    query.executeStep();
    return query.getColumn(0).getInt();
}

int SampleDatabase::subscriptionsWithNews(std::int64_t userID, bool withDeletedThreads)
{
    // The second parameter is 0 or 1. With 1 the OR holds and subscriptions to deleted threads
    // count too; with 0 a subscription whose thread has a deleted_threads row is left out.
    SQLite::Statement query(db_, "SELECT count(*) FROM subscriptions s WHERE s.user_id = ? AND s.new_posts > 0"
                                 " AND (? OR NOT EXISTS (SELECT 1 FROM deleted_threads d WHERE d.thread_id = s.thread_id))");
    query.bind(1, userID);
    query.bind(2, withDeletedThreads ? 1 : 0);
    query.executeStep();
    return query.getColumn(0).getInt();
}

void SampleDatabase::savePushToken(std::int64_t userID, std::string_view token)
{
    // A pair that a constraint of push_tokens rejects is skipped without an error.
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
    // A missing postdata is stored as SQL NULL, and unparsableReports reads it back as an empty
    // optional, which stays apart from an empty string.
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
