/*
 * Wraps one SQLite database of cached forum records through SQLiteCpp. open() builds a store only
 * after a probe query succeeds, and every later statement passes through prepare(), which first
 * hands the SQL text to the optional hook. Methods catch SQLite exceptions, log them with the SQL,
 * and answer false, nullopt or an empty value instead of throwing. migrate() adds the favs column
 * and a version table, which cacheForumInfo() needs before it can write favs; cacheForumInfo()
 * inserts or updates by forumID, and forumInfo() reads a row back as a kit::Value keyed by column
 * name.
 */
#include "core/ForumStore.h"

#include "kit/base/Localization.h"
#include "kit/base/Log.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <charconv>
#include <climits>
#include <cmath>

namespace cq {

namespace {

void logSQLError(const char* sql, const std::exception& error)
{
    kit::Log::error(kit::format("SQL error: %@ (%@)", { kit::arg(error.what()), kit::arg(sql) }));
}

// An empty optional binds SQL NULL, so on update the column is cleared rather than left as it was.
void bindText(SQLite::Statement& statement, int index, const std::optional<std::string>& text)
{
    if (text)
        statement.bind(index, *text);
    else
        statement.bind(index);
}

void bindBlob(SQLite::Statement& statement, int index, const std::optional<kit::Bytes>& bytes)
{
    if (bytes)
        statement.bind(index, bytes->data(), static_cast<int>(bytes->size()));
    else
        statement.bind(index);
}

std::optional<std::string> textOf(const kit::Value& value)
{
    if (value.isNil())
        return std::nullopt;
    return value.stringValue();
}

}

ForumStore::ForumStore(std::unique_ptr<SQLite::Database> db, StatementHook hook)
    : db_(std::move(db))
    , hook_(std::move(hook))
{
}

ForumStore::~ForumStore() = default;

std::unique_ptr<ForumStore> ForumStore::open(const std::filesystem::path& file, StatementHook hook)
{
    try {
        // OPEN_READWRITE without the create flag: a missing file fails here and open() returns
        // nullptr rather than making an empty database.
        auto db = std::make_unique<SQLite::Database>(file, SQLite::OPEN_READWRITE);
        // SQLite reads the file lazily; a first query tells a database from
        // any other file.
        SQLite::Statement probe(*db, "SELECT count(*) FROM sqlite_master");
        probe.executeStep();
        return std::unique_ptr<ForumStore>(new ForumStore(std::move(db), std::move(hook)));
    } catch (const std::exception& error) {
        kit::Log::error(kit::format("SQL error: %@ (opening %@)", { kit::arg(error.what()), kit::arg(file.string()) }));
        return nullptr;
    }
}

// The hook sees the SQL text before SQLite compiles it, so statements that fail to prepare are
// reported to it too.
SQLite::Statement ForumStore::prepare(const char* sql)
{
    if (hook_)
        hook_(sql);
    return SQLite::Statement(*db_, sql);
}

// Logs and answers false instead of throwing; migrate() uses it for statements expected to fail on
// a repeated run.
bool ForumStore::run(const char* sql)
{
    try {
        auto statement = prepare(sql);
        statement.exec();
        return true;
    } catch (const SQLite::Exception& error) {
        logSQLError(sql, error);
        return false;
    }
}

void ForumStore::migrate()
{
    // A version table with a non-zero version means the work is done.
    try {
        auto info = prepare("PRAGMA table_info(version)");
        if (info.executeStep()) {
            auto version = prepare("SELECT version FROM version");
            if (version.executeStep() && version.getColumn(0).getInt() != 0)
                return;
        }
    } catch (const SQLite::Exception& error) {
        logSQLError("version check", error);
    }

    try {
        // All steps share one transaction. Inner failures are caught and logged, so the commit
        // still runs with whatever succeeded; only an error reaching the outer catch leaves it
        // uncommitted, and SQLiteCpp's Transaction rolls back on destruction.
        SQLite::Transaction transaction(*db_);
        // An existing table or column fails its statement only; the rest runs.
        run("CREATE TABLE version (version integer)");
        run("ALTER TABLE forums ADD COLUMN favs varchar");
        const char* select = "SELECT id, favorite FROM forums";
        try {
            auto rows = prepare(select);
            while (rows.executeStep()) {
                // Only rows whose favorite column is exactly 1 get favs set to "-1"; the rest are
                // skipped.
                if (rows.getColumn(1).getInt() != 1)
                    continue;
                // A favs list already present (left by an earlier, interrupted
                // build) holds the user's favourites and is kept.
                const char* update = "UPDATE forums SET favs = ? WHERE id = ? AND (favs IS NULL OR favs = '')";
                try {
                    auto statement = prepare(update);
                    statement.bind(1, "-1");
                    statement.bind(2, rows.getColumn(0).getInt64());
                    statement.exec();
                } catch (const SQLite::Exception& error) {
                    logSQLError(update, error);
                }
            }
        } catch (const SQLite::Exception& error) {
            logSQLError(select, error);
        }
        const char* insert = "INSERT INTO version (version) values (?)";
        try {
            auto statement = prepare(insert);
            statement.bind(1, 1);
            statement.exec();
        } catch (const SQLite::Exception& error) {
            logSQLError(insert, error);
        }
        transaction.commit();
    } catch (const SQLite::Exception& error) {
        logSQLError("migration", error);
    }
}

// Answers nullopt both when no row has this forumID and when the query fails; cacheForumInfo then
// inserts. With duplicate forumIDs, the first row returned is used.
std::optional<std::int64_t> ForumStore::rowIDOf(int forumID)
{
    const char* sql = "SELECT id FROM forums WHERE forumID = ?";
    try {
        auto statement = prepare(sql);
        statement.bind(1, forumID);
        if (statement.executeStep())
            return statement.getColumn(0).getInt64();
    } catch (const SQLite::Exception& error) {
        logSQLError(sql, error);
    }
    return std::nullopt;
}

std::optional<int> ForumStore::cacheForumInfo(int forumID, const std::optional<std::string>& name,
    const std::optional<std::string>& forumURL, const std::optional<std::string>& favs,
    const std::optional<kit::Bytes>& iconData)
{
    auto existing = rowIDOf(forumID);
    // Parameters 1 to 5 mean the same in both statements, so one set of bindings serves both; 6 is
    // the update's row id.
    const char* sql = existing
        ? "UPDATE forums SET name = ?, forumURL = ?, forumID = ?, favs = ?, iconData = ? WHERE id = ?"
        : "INSERT INTO forums (name, forumURL, forumID, favs, iconData) values (?, ?, ?, ?, ?)";
    try {
        auto statement = prepare(sql);
        bindText(statement, 1, name);
        bindText(statement, 2, forumURL);
        statement.bind(3, forumID);
        bindText(statement, 4, favs);
        bindBlob(statement, 5, iconData);
        if (existing)
            statement.bind(6, *existing);
        statement.exec();
        // Answers the table's row id, not forumID. An id outside int range answers nullopt,
        // although the row was written.
        std::int64_t rowID = existing ? *existing : db_->getLastInsertRowid();
        if (rowID < INT_MIN || rowID > INT_MAX)
            return std::nullopt;
        return static_cast<int>(rowID);
    } catch (const SQLite::Exception& error) {
        logSQLError(sql, error);
        return std::nullopt;
    }
}

std::optional<int> ForumStore::cacheForumInfo(const kit::Value& record)
{
    auto forumID = forumIDFromValue(record["forumID"]);
    if (!forumID) {
        kit::Log::error("Forum store: a record without an integer forum id was not stored");
        return std::nullopt;
    }
    std::optional<kit::Bytes> icon;
    // Any field absent from the record, including an iconData that is not data, is written as
    // NULL, so updating an existing forum clears those columns.
    if (record["iconData"].isData())
        icon = record["iconData"].data();
    if (!cacheForumInfo(*forumID, textOf(record["name"]), textOf(record["forumURL"]), textOf(record["favs"]), icon))
        return std::nullopt;
    // Returns the forum id, not the row id; the row id only signals success.
    return forumID;
}

// No row, or any SQLite error, answers an empty Value. forumID is copied as a number and id as a
// decimal string (12 becomes "12"), even from NULL; other NULL columns are dropped and unlisted
// columns ignored.
kit::Value ForumStore::forumInfo(int forumID)
{
    const char* sql = "SELECT * FROM forums WHERE forumID = ?";
    try {
        auto statement = prepare(sql);
        statement.bind(1, forumID);
        if (!statement.executeStep())
            return {};
        kit::Value record = kit::Value::object();
        for (int i = 0; i < statement.getColumnCount(); ++i) {
            SQLite::Column column = statement.getColumn(i);
            std::string_view name = column.getName();
            if (name == "forumID") {
                record.set("forumID", static_cast<long long>(column.getInt64()));
            } else if (name == "id") {
                record.set("id", std::to_string(column.getInt64()));
            } else if (column.isNull()) {
                continue;
            } else if (name == "name" || name == "forumURL" || name == "favs") {
                record.set(std::string(name), column.getString());
            } else if (name == "iconData") {
                auto bytes = static_cast<const std::uint8_t*>(column.getBlob());
                record.set("iconData", kit::Bytes(bytes, bytes + column.getBytes()));
            }
        }
        return record;
    } catch (const SQLite::Exception& error) {
        logSQLError(sql, error);
        return {};
    }
}

// nullopt alike for a missing row, a NULL URL or a failed query.
std::optional<std::string> ForumStore::forumURL(int forumID)
{
    const char* sql = "SELECT forumURL FROM forums WHERE forumID = ?";
    try {
        auto statement = prepare(sql);
        statement.bind(1, forumID);
        if (statement.executeStep() && !statement.getColumn(0).isNull())
            return statement.getColumn(0).getString();
    } catch (const SQLite::Exception& error) {
        logSQLError(sql, error);
    }
    return std::nullopt;
}

// Accepts integers, whole reals and plain decimal strings within int range. 42, 42.0 and "42" give
// 42; 42.5, 3e9, "42abc", " 42", "+42" and "" give nullopt, since from_chars skips no whitespace,
// takes no plus sign and must consume every character.
std::optional<int> ForumStore::forumIDFromValue(const kit::Value& value)
{
    if (value.isInt()) {
        auto n = value.int64Value();
        if (n < INT_MIN || n > INT_MAX)
            return std::nullopt;
        return static_cast<int>(n);
    }
    if (value.isReal()) {
        double d = value.doubleValue();
        if (!std::isfinite(d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX)
            return std::nullopt;
        return static_cast<int>(d);
    }
    if (value.isString()) {
        const std::string& text = value.string();
        const char* first = text.data();
        const char* last = first + text.size();
        int n = 0;
        auto [end, error] = std::from_chars(first, last, n);
        if (first == last || error != std::errc() || end != last)
            return std::nullopt;
        return n;
    }
    return std::nullopt;
}

}
