/*
 * Serves the moderator's commands against the forum's SQLite database. Each public command first
 * passes refuseUnlessModerator, so the helpers below may treat call.user() as a signed-in
 * moderator. moderation dispatches on the "do" field to getForums, moveThread and deleteContent,
 * and hands any other value to PostCommands::moderateThread. Deletions either mark rows in
 * deleted_posts and deleted_threads, or remove the rows along with whatever references them, found
 * through the schema's foreign keys. Every change is recorded in moderation_log through writeLog.
 * deleteContent checks all input before it opens one transaction for its changes, so a refused ban
 * also undoes the deletions of the same request.
 */
#include "ModerationCommands.h"

#include "PasswordHash.h"
#include "PostCommands.h"
#include "SampleCall.h"
#include "SampleForum.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace sample {

namespace {

    // The ban period codes that validPeriod accepts, compared as exact strings; any other text is
    // refused.
    constexpr std::array<std::string_view, 19> kPeriods { "PERMANENT", "D_1", "D_2", "D_3", "D_4", "D_5", "D_6", "D_7",
        "D_10", "D_14", "D_21", "M_1", "M_2", "M_3", "M_4", "M_5", "M_6", "Y_1", "Y_2" };

    // Returns the failure reply to send back when the caller is a guest or has no moderators row,
    // and nothing when the command may go on; callers return that reply unchanged.
    std::optional<SampleReply> refuseUnlessModerator(SampleCall& call)
    {
        const SampleUser* me = call.user();
        if (!me || !ModerationCommands::isModerator(call.database(), me->id)) {
            return SampleReply::failure("You do not have permission to moderate.");
        }
        return std::nullopt;
    }

    // "5,6" -> {5, 6}; nothing when any part is not a number or there is none.
    std::optional<std::vector<std::int64_t>> idList(const std::string& text)
    {
        // Each part between commas goes to parseInteger. Because the loop runs while start <=
        // size, a trailing comma yields a final empty part that is parsed too. The first part that
        // fails discards the whole list.
        std::vector<std::int64_t> ids;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t comma = text.find(',', start);
            const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            const auto id = SampleCall::parseInteger(part);
            if (!id) {
                return std::nullopt;
            }
            ids.push_back(*id);
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
        return ids;
    }

    // True when the one-parameter query yields at least one row; only the first step is taken.
    bool exists(SQLite::Database& db, const char* sql, std::int64_t id)
    {
        SQLite::Statement query(db, sql);
        query.bind(1, id);
        return query.executeStep();
    }

    // Appends one row to moderation_log with the caller as moderator. It reads call.user()->id
    // without a check, so it may only run after refuseUnlessModerator. Inside deleteContent the
    // row belongs to the open transaction and is rolled back with it.
    void writeLog(SampleCall& call, const std::string& action, const std::string& target, const std::string& detail)
    {
        SQLite::Statement insert(call.database().connection(),
            "INSERT INTO moderation_log (moderator_id, action, target, detail) VALUES (?, ?, ?, ?)");
        insert.bind(1, call.user()->id);
        insert.bind(2, action);
        insert.bind(3, target);
        insert.bind(4, detail);
        insert.exec();
    }

    // Executes a statement that binds a single id, for deletes whose result is not needed.
    void run(SQLite::Database& db, const char* sql, std::int64_t id)
    {
        SQLite::Statement statement(db, sql);
        statement.bind(1, id);
        statement.exec();
    }

    // Removes the rows of every table that point at that row of `table`
    // (attachments, subscriptions, marks, ...), whichever feature made them,
    // so that the row itself can go. The names come from the database's own
    // schema, never from a request.
    void removeReferences(SQLite::Database& db, const std::string& table, std::int64_t id)
    {
        // All references are gathered before any delete runs, so the sqlite_master scan finishes
        // before rows change. A table counts only when one of its foreign keys names `table` as
        // parent. Only one level is cleared: rows that point at the removed referencing rows stay.
        std::vector<std::pair<std::string, std::string>> references;
        SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
        while (tables.executeStep()) {
            const std::string name = tables.getColumn(0).getString();
            SQLite::Statement keys(db, "SELECT \"table\", \"from\" FROM pragma_foreign_key_list(?)");
            keys.bind(1, name);
            while (keys.executeStep()) {
                if (keys.getColumn(0).getString() == table) {
                    references.emplace_back(name, keys.getColumn(1).getString());
                }
            }
        }
        // Each pair is a referencing table and its column. For example, a key
        // subscriptions.post_id pointing at posts, with id 7, runs DELETE FROM "subscriptions"
        // WHERE "post_id" = 7.
        for (const auto& [from, column] : references) {
            SQLite::Statement remove(db, "DELETE FROM \"" + from + "\" WHERE \"" + column + "\" = ?");
            remove.bind(1, id);
            remove.exec();
        }
    }

    // deletetype 2 removes for good; anything else soft-deletes.
    void deletePost(SQLite::Database& db, std::int64_t post, bool physically, const std::string& reason)
    {
        // Referencing rows go first, then the soft-delete mark, then the post itself, so no row is
        // left pointing at a missing post. deleted_posts is cleared by name whether or not it
        // declares a foreign key.
        if (physically) {
            removeReferences(db, "posts", post);
            run(db, "DELETE FROM deleted_posts WHERE post_id = ?", post);
            run(db, "DELETE FROM posts WHERE id = ?", post);
            return;
        }
        // Soft delete: the post row stays, and INSERT OR REPLACE keeps one mark per post, so a
        // repeat overwrites the earlier reason.
        SQLite::Statement mark(db, "INSERT OR REPLACE INTO deleted_posts (post_id, reason) VALUES (?, ?)");
        mark.bind(1, post);
        mark.bind(2, reason);
        mark.exec();
    }

    void deleteThread(SQLite::Database& db, std::int64_t thread, bool physically, const std::string& reason)
    {
        // The thread's post ids are read into a vector first, then each post is removed with its
        // own references. Clearing only the thread's references would drop post rows while leaving
        // whatever points at those posts.
        if (physically) {
            std::vector<std::int64_t> posts;
            SQLite::Statement query(db, "SELECT id FROM posts WHERE thread_id = ?");
            query.bind(1, thread);
            while (query.executeStep()) {
                posts.push_back(query.getColumn(0).getInt64());
            }
            for (const auto post : posts) {
                deletePost(db, post, true, reason);
            }
            removeReferences(db, "threads", thread);
            run(db, "DELETE FROM deleted_threads WHERE thread_id = ?", thread);
            run(db, "DELETE FROM threads WHERE id = ?", thread);
            return;
        }
        // Soft-deleting a thread marks only the thread; its posts get no deleted_posts rows.
        SQLite::Statement mark(db, "INSERT OR REPLACE INTO deleted_threads (thread_id, reason) VALUES (?, ?)");
        mark.bind(1, thread);
        mark.bind(2, reason);
        mark.exec();
    }

    // Checks run in order: the member exists, is not a moderator, the period is a known code, and
    // a non-empty group parses and exists. The first failure is returned and nothing is written.
    // nullopt means the ban was stored and logged.
    std::optional<SampleReply> ban(SampleCall& call, std::int64_t user, const std::string& group, const std::string& period,
        const std::string& reason)
    {
        auto& db = call.database().connection();
        if (!exists(db, "SELECT 1 FROM users WHERE id = ?", user)) {
            return SampleReply::failure("This member does not exist.");
        }
        if (ModerationCommands::isModerator(call.database(), user)) {
            return SampleReply::failure("Moderators cannot be banned.");
        }
        if (!ModerationCommands::validPeriod(period)) {
            return SampleReply::failure("Unknown ban period.");
        }
        std::optional<std::int64_t> groupID;
        if (!group.empty()) {
            groupID = SampleCall::parseInteger(group);
            if (!groupID || !exists(db, "SELECT 1 FROM usergroups WHERE id = ?", *groupID)) {
                return SampleReply::failure("Unknown user group.");
            }
        }
        // INSERT OR REPLACE overwrites any row with the same key instead of failing; an empty
        // group binds NULL as the second parameter.
        SQLite::Statement insert(db,
            "INSERT OR REPLACE INTO bans (user_id, usergroup_id, period, reason, banned_by) VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, user);
        if (groupID) {
            insert.bind(2, *groupID);
        } else {
            insert.bind(2);
        }
        insert.bind(3, period);
        insert.bind(4, reason);
        insert.bind(5, call.user()->id);
        insert.exec();
        writeLog(call, "ban", "user " + std::to_string(user), "period=" + period + " group=" + group + " reason=" + reason);
        return std::nullopt;
    }

    // Maps each user group's id, as a string key, to its name, read in position order.
    kit::Value banGroups(SQLite::Database& db)
    {
        kit::Value groups = kit::Value::object();
        SQLite::Statement query(db, "SELECT id, name FROM usergroups ORDER BY position");
        while (query.executeStep()) {
            groups.set(std::to_string(query.getColumn(0).getInt64()), query.getColumn(1).getString());
        }
        return groups;
    }

    // threadid is only checked to name an existing thread; the list holds every forum that is not
    // a link, whatever the thread.
    SampleReply getForums(SampleCall& call)
    {
        auto& db = call.database().connection();
        const auto thread = call.integer("threadid");
        if (!thread || !exists(db, "SELECT 1 FROM threads WHERE id = ?", *thread)) {
            return SampleReply::failure("This thread does not exist.");
        }
        kit::Value forums = kit::Value::array();
        // Children sort under their parent. The first key is the parent's position, or the forum's
        // own for a top-level one. A parent then comes before its children, because f.parent_id <>
        // 0 is 0 for a parent_id of 0. For example, a parent at position 2 with children at 1 and
        // 3 gives keys (2,0,2), (2,1,1), (2,1,3).
        SQLite::Statement query(db, "SELECT f.id, f.name FROM forums f LEFT JOIN forums p ON p.id = f.parent_id"
                                    " WHERE f.link IS NULL ORDER BY coalesce(p.position, f.position), f.parent_id <> 0, f.position");
        while (query.executeStep()) {
            forums.push(kit::Value::object().set("id", query.getColumn(0).getInt64()).set("title", query.getColumn(1).getString()));
        }
        return SampleReply::success(kit::Value::object().set("forums", std::move(forums)));
    }

    // The thread, the destination (a forum that is not a link) and the redirect are all checked
    // before any write. Here redirect is only validated and written to the log. An empty title
    // keeps the current one.
    SampleReply moveThread(SampleCall& call)
    {
        auto& db = call.database().connection();
        const auto thread = call.integer("threadid");
        const auto forum = call.integer("destforumid");
        if (!thread || !exists(db, "SELECT 1 FROM threads WHERE id = ?", *thread)) {
            return SampleReply::failure("This thread does not exist.");
        }
        if (!forum || !exists(db, "SELECT 1 FROM forums WHERE id = ? AND link IS NULL", *forum)) {
            return SampleReply::failure("Choose a forum to move the thread into.");
        }
        const std::string redirect = call.field("redirect");
        if (redirect != "none" && redirect != "perm") {
            return SampleReply::failure("Unknown redirect.");
        }
        SQLite::Statement move(db, "UPDATE threads SET forum_id = ? WHERE id = ?");
        move.bind(1, *forum);
        move.bind(2, *thread);
        move.exec();
        const std::string title = call.field("title");
        if (!title.empty()) {
            SQLite::Statement rename(db, "UPDATE threads SET title = ? WHERE id = ?");
            rename.bind(1, title);
            rename.bind(2, *thread);
            rename.exec();
        }
        writeLog(call, "move thread", "thread " + std::to_string(*thread),
            "forum=" + std::to_string(*forum) + " redirect=" + redirect + " title=" + title);
        return SampleReply::success();
    }

    // dodeletespam reads "type" to choose between a thread and posts; the other two go by their
    // own name. A deletetype of "2" removes rows, and any other value soft-deletes. Every id is
    // checked before the transaction opens, so a bad id fails without changing anything.
    SampleReply deleteContent(SampleCall& call, const std::string& what)
    {
        auto& db = call.database().connection();
        const bool spam = what == "dodeletespam";
        const bool thread = spam ? call.field("type") == "thread" : what == "dodeletethread";
        const bool physically = call.field("deletetype") == "2";
        const std::string reason = call.field("deletereason");

        std::vector<std::int64_t> threads;
        std::vector<std::int64_t> posts;
        if (thread) {
            const auto id = call.integer("threadid");
            if (!id || !exists(db, "SELECT 1 FROM threads WHERE id = ?", *id)) {
                return SampleReply::failure("This thread does not exist.");
            }
            threads.push_back(*id);
        } else {
            // Every post id must exist, or the whole request fails with no change.
            const auto ids = idList(call.field("postids"));
            if (!ids) {
                return SampleReply::failure("No posts were chosen.");
            }
            for (const auto id : *ids) {
                if (!exists(db, "SELECT 1 FROM posts WHERE id = ?", id)) {
                    return SampleReply::failure("A chosen post does not exist.");
                }
            }
            posts = *ids;
        }
        std::vector<std::int64_t> users;
        // userids is required only for spam and is not checked against users here; ban refuses a
        // missing member later.
        if (spam) {
            const auto ids = idList(call.field("userids"));
            if (!ids) {
                return SampleReply::failure("No members were named.");
            }
            users = *ids;
        }

        // One transaction covers the deletions, the log rows and the bans. SQLiteCpp's Transaction
        // rolls back in its destructor when commit is not reached, so an early return below undoes
        // all of them.
        SQLite::Transaction transaction(db);
        for (const auto id : threads) {
            deleteThread(db, id, physically, reason);
            writeLog(call, spam ? "delete thread as spam" : "delete thread", "thread " + std::to_string(id),
                std::string(physically ? "removed" : "soft") + " reason=" + reason);
        }
        for (const auto id : posts) {
            deletePost(db, id, physically, reason);
            writeLog(call, spam ? "delete post as spam" : "delete post", "post " + std::to_string(id),
                std::string(physically ? "removed" : "soft") + " reason=" + reason);
        }
        // deleteother soft-marks every post by each named member. INSERT OR IGNORE keeps any mark
        // already present, with its older reason.
        if (spam && call.field("deleteother") == "1") {
            for (const auto user : users) {
                SQLite::Statement mark(db, "INSERT OR IGNORE INTO deleted_posts (post_id, reason) SELECT id, ? FROM posts WHERE poster_id = ?");
                mark.bind(1, reason);
                mark.bind(2, user);
                mark.exec();
                writeLog(call, "delete all content", "user " + std::to_string(user), "soft reason=" + reason);
            }
        }
        // The ban takes its reason from "reason", not from "deletereason". A refused ban for any
        // member returns before commit, which undoes the deletions and the earlier bans of this
        // request.
        if (spam && call.field("banusers") == "1") {
            for (const auto user : users) {
                if (auto refused = ban(call, user, call.field("usergroupid"), call.field("period"), call.field("reason"))) {
                    return *refused;
                }
            }
        }
        transaction.commit();
        return SampleReply::success();
    }

}

// Registers the four commands of this class with the forum under their command names.
void ModerationCommands::install(SampleForum& forum)
{
    forum.registerCommand("moderation", &ModerationCommands::moderation);
    forum.registerCommand("get_spam_data", &ModerationCommands::getSpamData);
    forum.registerCommand("get_ban_data", &ModerationCommands::getBanData);
    forum.registerCommand("ban_user", &ModerationCommands::banUser);
}

// A member is a moderator exactly when a moderators row carries their user id.
bool ModerationCommands::isModerator(SampleDatabase& database, std::int64_t userID)
{
    return exists(database.connection(), "SELECT 1 FROM moderators WHERE user_id = ?", userID);
}

// A linear search over kPeriods. The match is exact, so "d_1" or " D_1" is refused.
bool ModerationCommands::validPeriod(std::string_view period)
{
    for (const auto code : kPeriods) {
        if (code == period) {
            return true;
        }
    }
    return false;
}

// Only the lowest-id moderator with both salt and hash stored is checked. When that hash does not
// match kModeratorPassword, an empty pair comes back even if a later moderator's would match. The
// pair is username, then password.
std::pair<std::string, std::string> ModerationCommands::moderatorAccount(SampleDatabase& database)
{
    SQLite::Statement query(database.connection(),
        "SELECT u.username, u.password_salt, u.password_hash FROM users u JOIN moderators m ON m.user_id = u.id"
        " WHERE u.password_salt IS NOT NULL AND u.password_hash IS NOT NULL ORDER BY u.id LIMIT 1");
    // Only the published password is ever named, and only when it is the moderator's.
    if (!query.executeStep()
        || !PasswordHash::matches(kModeratorPassword, query.getColumn(1).getString(), query.getColumn(2).getString())) {
        return {};
    }
    return { query.getColumn(0).getString(), std::string(kModeratorPassword) };
}

// The moderator check comes before "do" is read. Values not handled here go to
// PostCommands::moderateThread, and only when that returns nothing is the value reported as
// unknown.
SampleReply ModerationCommands::moderation(SampleCall& call)
{
    if (auto refused = refuseUnlessModerator(call)) {
        return *refused;
    }
    const std::string what = call.field("do");
    if (what == "getforums") {
        return getForums(call);
    }
    if (what == "domovethread") {
        return moveThread(call);
    }
    if (what == "dodeletethread" || what == "dodeleteposts" || what == "dodeletespam") {
        return deleteContent(call, what);
    }
    if (auto reply = PostCommands::moderateThread(call, what)) {
        return *reply;
    }
    return SampleReply::failure("Unknown moderation: " + what);
}

// Lists the distinct authors of a thread's posts, or of the posts in postids, in the order of
// their first post. threadid, when present, takes precedence over postids. Unknown post ids are
// skipped rather than refused. User ids go out as strings, at the same index as the names.
SampleReply ModerationCommands::getSpamData(SampleCall& call)
{
    if (auto refused = refuseUnlessModerator(call)) {
        return *refused;
    }
    auto& db = call.database().connection();
    std::vector<std::int64_t> posts;
    if (call.has("threadid")) {
        const auto thread = call.integer("threadid");
        if (!thread || !exists(db, "SELECT 1 FROM threads WHERE id = ?", *thread)) {
            return SampleReply::failure("This thread does not exist.");
        }
        SQLite::Statement query(db, "SELECT id FROM posts WHERE thread_id = ?");
        query.bind(1, *thread);
        while (query.executeStep()) {
            posts.push_back(query.getColumn(0).getInt64());
        }
    } else {
        const auto ids = idList(call.field("postids"));
        if (!ids) {
            return SampleReply::failure("No posts were chosen.");
        }
        posts = *ids;
    }
    kit::Value users = kit::Value::array();
    kit::Value userIDs = kit::Value::array();
    std::vector<std::int64_t> seen;
    for (const auto post : posts) {
        SQLite::Statement query(db, "SELECT u.id, u.username FROM posts p JOIN users u ON u.id = p.poster_id WHERE p.id = ?");
        query.bind(1, post);
        if (!query.executeStep()) {
            continue;
        }
        const auto id = query.getColumn(0).getInt64();
        // A linear check against seen keeps each author once; for example, posts by members 4, 9
        // and 4 give [4, 9].
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
            continue;
        }
        seen.push_back(id);
        users.push(query.getColumn(1).getString());
        userIDs.push(std::to_string(id));
    }
    kit::Value data = kit::Value::object();
    data.set("users", std::move(users));
    data.set("userids", std::move(userIDs));
    // punitive is always set to true. The ban groups are the same map that get_ban_data returns.
    data.set("punitive", true);
    data.set("ban_usergroups", banGroups(db));
    return SampleReply::success(std::move(data));
}

// Sends only the ban group map, and only to a moderator.
SampleReply ModerationCommands::getBanData(SampleCall& call)
{
    if (auto refused = refuseUnlessModerator(call)) {
        return *refused;
    }
    return SampleReply::success(kit::Value::object().set("ban_usergroups", banGroups(call.database().connection())));
}

// A userid that does not parse gets the same reply as a missing member. The other fields go to ban
// unchanged, and ban does all further checks.
SampleReply ModerationCommands::banUser(SampleCall& call)
{
    if (auto refused = refuseUnlessModerator(call)) {
        return *refused;
    }
    const auto user = call.integer("userid");
    if (!user) {
        return SampleReply::failure("This member does not exist.");
    }
    if (auto refused = ban(call, *user, call.field("usergroupid"), call.field("period"), call.field("reason"))) {
        return *refused;
    }
    return SampleReply::success();
}

}
