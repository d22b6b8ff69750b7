/*
 * Carries out two member actions on a forum and supplies a forum's prefix rules to the forum list.
 * markRead gathers thread ids, either from a forum and all its descendants or from the whole
 * board, then writes a read row for each thread the member may read, all in one transaction.
 * postMessage checks the member, the forum, the text and the prefix. It then creates the thread,
 * its first post and the poster's read row in one transaction, and only after that links the
 * uploads made under the post's stamp. Readability comes from ForumListCommands, so the password
 * and deleted-thread rules match those of the lists.
 */
#include "ForumActionCommands.h"

#include "ForumListCommands.h"
#include "SampleCall.h"
#include "SampleForum.h"
#include "SampleText.h"
#include "UploadCommands.h"

#include "kit/base/Text.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace sample {

namespace {

    // The caption of one of the forum's prefixes.
    std::optional<std::string> prefixCaption(SampleCall& call, std::int64_t forumID, const std::string& prefixID)
    {
        // Gives nullopt when this forum does not offer that prefix id, and postMessage turns that
        // into a refusal.
        SQLite::Statement query(call.database().connection(), "SELECT caption FROM thread_prefixes WHERE forum_id = ? AND prefix_id = ?");
        query.bind(1, forumID);
        query.bind(2, prefixID);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return query.getColumn(0).getString();
    }

    bool prefixRequired(SampleCall& call, std::int64_t forumID)
    {
        SQLite::Statement query(call.database().connection(), "SELECT required FROM prefix_rules WHERE forum_id = ?");
        query.bind(1, forumID);
        // A forum with no row in prefix_rules does not require a prefix.
        return query.executeStep() && query.getColumn(0).getInt() != 0;
    }

}

void ForumActionCommands::install(SampleForum& forum)
{
    forum.registerCommand("mark_read", &ForumActionCommands::markRead);
    forum.registerCommand("post_message", &ForumActionCommands::postMessage);
}

void ForumActionCommands::addPostingRules(SampleCall& call, std::int64_t forumID, kit::Value& data)
{
    SQLite::Statement query(call.database().connection(),
        "SELECT prefix_id, caption FROM thread_prefixes WHERE forum_id = ? ORDER BY position, prefix_id");
    query.bind(1, forumID);
    kit::Value prefixes = kit::Value::array();
    while (query.executeStep()) {
        prefixes.push(kit::Value::object().set("prefixid", query.getColumn(0).getString()).set("prefixcaption", query.getColumn(1).getString()));
    }
    // A forum without prefixes gets neither key, not an empty list, so "prefixrequired" is never
    // sent on its own.
    if (prefixes.size() == 0) {
        return;
    }
    data.set("prefixes", std::move(prefixes));
    data.set("prefixrequired", prefixRequired(call, forumID));
}

SampleReply ForumActionCommands::markRead(SampleCall& call)
{
    const SampleUser* user = call.user();
    std::optional<std::int64_t> forumID;
    // Without forumid the whole board is marked. With it, the value must be an integer that names
    // an existing forum the visitor can read.
    if (call.has("forumid")) {
        forumID = call.integer("forumid");
        if (!forumID) {
            return SampleReply::failure("No forum was named.");
        }
        SQLite::Statement exists(call.database().connection(), "SELECT 1 FROM forums WHERE id = ?");
        exists.bind(1, *forumID);
        if (!exists.executeStep()) {
            return SampleReply::failure("That forum does not exist.");
        }
        if (!ForumListCommands::canRead(call, *forumID)) {
            return SampleReply::failure("This forum is protected by a password.");
        }
    }
    // Guests see nothing as new: there is nothing to mark.
    if (!user) {
        return SampleReply::success();
    }
    auto& db = call.database().connection();
    // The recursive query starts at the named forum and keeps adding forums whose parent is
    // already in the tree, so sub-forums at every depth are included. UNION drops repeats.
    SQLite::Statement threads(db, forumID
            ? "WITH RECURSIVE tree(id) AS (SELECT ? UNION SELECT f.id FROM forums f JOIN tree ON f.parent_id = tree.id)"
              " SELECT t.id FROM threads t WHERE t.forum_id IN (SELECT id FROM tree)"
            : "SELECT id FROM threads");
    if (forumID) {
        threads.bind(1, *forumID);
    }
    std::vector<std::int64_t> ids;
    while (threads.executeStep()) {
        ids.push_back(threads.getColumn(0).getInt64());
    }
    // Only what the member may read: locked sub-forums and deleted threads stay as they were.
    SQLite::Transaction transaction(db);
    for (const auto id : ids) {
        if (!ForumListCommands::threadReadable(call, id)) {
            continue;
        }
        // INSERT OR IGNORE makes marking an already-read thread harmless, so repeating the command
        // changes nothing.
        SQLite::Statement mark(db, "INSERT OR IGNORE INTO thread_reads (user_id, thread_id) VALUES (?, ?)");
        mark.bind(1, user->id);
        mark.bind(2, id);
        mark.exec();
    }
    transaction.commit();
    return SampleReply::success();
}

SampleReply ForumActionCommands::postMessage(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user) {
        return SampleReply::failure("You must be logged in to post.");
    }
    const auto forumID = call.integer("forumid");
    if (!forumID) {
        return SampleReply::failure("No forum was named.");
    }
    auto& db = call.database().connection();
    SQLite::Statement forum(db, "SELECT link FROM forums WHERE id = ?");
    forum.bind(1, *forumID);
    if (!forum.executeStep()) {
        return SampleReply::failure("That forum does not exist.");
    }
    // A non-null link marks a forum that only points elsewhere, and such a forum takes no threads.
    if (!forum.getColumn(0).isNull()) {
        return SampleReply::failure("That forum is a link to another site.");
    }
    if (!ForumListCommands::canRead(call, *forumID)) {
        return SampleReply::failure("This forum is protected by a password.");
    }
    // Both fields are trimmed first, so text made only of whitespace counts as empty.
    const std::string subject(kit::trim(call.field("subject")));
    std::string body(kit::trim(call.field("message")));
    if (subject.empty() || body.empty()) {
        return SampleReply::failure("Please enter a subject and a message.");
    }
    std::optional<std::string> prefix;
    // A prefixid that is present must belong to this forum. Without one, a forum whose rule
    // requires a prefix refuses the post.
    if (call.has("prefixid")) {
        prefix = prefixCaption(call, *forumID, call.field("prefixid"));
        if (!prefix) {
            return SampleReply::failure("That prefix is not offered in this forum.");
        }
    } else if (prefixRequired(call, *forumID)) {
        return SampleReply::failure("Please choose a prefix for your thread.");
    }
    // The signature is added after the empty check, so it cannot stand in for a message.
    if (const std::string sig(kit::trim(call.field("sig"))); !sig.empty()) {
        body += "\n\n" + sig;
    }
    // The post's stamp ties it to the pictures uploaded for it.
    const auto stamp = call.integer("poststarttime");

    std::int64_t threadID = 0;
    std::int64_t postID = 0;
    {
        // The thread, the first post and the poster's read row are committed together. If an
        // insert throws, the uncommitted transaction is rolled back when it goes out of scope, so
        // no half-made thread remains.
        SQLite::Transaction transaction(db);
        SQLite::Statement thread(db, "INSERT INTO threads (forum_id, title, prefix, poster_id) VALUES (?, ?, ?, ?)");
        thread.bind(1, *forumID);
        thread.bind(2, subject);
        if (prefix) {
            thread.bind(3, *prefix);
        } else {
            // With no prefix, NULL is stored, and the list later leaves the prefix out.
            thread.bind(3);
        }
        thread.bind(4, user->id);
        thread.exec();
        // Each row id is read right after its own insert, because the next insert replaces the
        // last insert row id.
        threadID = db.getLastInsertRowid();
        SQLite::Statement post(db, "INSERT INTO posts (thread_id, poster_id, posted, title, html) VALUES (?, ?, ?, ?, ?)");
        post.bind(1, threadID);
        post.bind(2, user->id);
        post.bind(3, static_cast<std::int64_t>(std::time(nullptr)));
        post.bind(4, subject);
        post.bind(5, SampleText::postHTML(body));
        post.exec();
        postID = db.getLastInsertRowid();
        // Nobody's own thread is new to them.
        SQLite::Statement read(db, "INSERT OR IGNORE INTO thread_reads (user_id, thread_id) VALUES (?, ?)");
        read.bind(1, user->id);
        read.bind(2, threadID);
        read.exec();
        transaction.commit();
    }
    // A missing or non-numeric stamp skips attaching. Attaching runs after the commit, outside the
    // transaction.
    if (stamp) {
        UploadCommands::attachToPost(call.database(), user->id, *stamp, postID);
    }
    // Both ids are sent as strings.
    return SampleReply::success(kit::Value::object().set("threadid", std::to_string(threadID)).set("postid", std::to_string(postID)));
}

}
