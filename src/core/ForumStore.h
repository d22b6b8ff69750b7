#pragma once

#include "kit/base/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace SQLite {
class Database;
class Statement;
}

namespace cq {

// The SQLite file that caches one row per forum the user has opened: name,
// base URL, icon and favourite sub-forums. Every statement is prepared and
// bound; a failing statement is logged and answered as a failure, never as
// the outcome of an earlier statement.
//
// Forum info record (what the store hands out for a row): "forumID" (integer),
// "id" (the row id as text) and, when not null, "name", "forumURL", "favs"
// (texts) and "iconData" (data).
class ForumStore {
public:
    // Sees the text of every statement just before it runs (tests).
    using StatementHook = std::function<void(std::string_view sql)>;

    // Opens an existing database file; null when it is missing or not a database.
    static std::unique_ptr<ForumStore> open(const std::filesystem::path& file, StatementHook hook = {});
    ~ForumStore();
    ForumStore(const ForumStore&) = delete;
    ForumStore& operator=(const ForumStore&) = delete;

    // Brings a seed database to schema version 1, all in one transaction:
    // an interrupted migration leaves the file as it was.
    void migrate();

    // Inserts or updates the row of `forumID`; nil values are stored as null.
    // Answers the row id, or nothing when a statement failed.
    std::optional<int> cacheForumInfo(int forumID, const std::optional<std::string>& name,
        const std::optional<std::string>& forumURL, const std::optional<std::string>& favs,
        const std::optional<kit::Bytes>& iconData);
    // The same from a forum info record; answers the record's forum id, or
    // nothing when the record has no integer forum id or a statement failed.
    std::optional<int> cacheForumInfo(const kit::Value& record);

    // The record of the first row with that forum id; absent when there is none.
    kit::Value forumInfo(int forumID);
    // The row's forumURL; nothing when there is no row or the column is null.
    std::optional<std::string> forumURL(int forumID);

    // A forum id given as a number or as decimal text; anything else is none.
    static std::optional<int> forumIDFromValue(const kit::Value& value);

private:
    ForumStore(std::unique_ptr<SQLite::Database> db, StatementHook hook);
    SQLite::Statement prepare(const char* sql);
    bool run(const char* sql);
    std::optional<std::int64_t> rowIDOf(int forumID);

    std::unique_ptr<SQLite::Database> db_;
    StatementHook hook_;
};

}
