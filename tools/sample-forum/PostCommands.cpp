/*
 * Handles the thread-page commands that members send and stores their effects in SQLite. Each
 * handler reads its fields from the call, checks the caller's sign-in and rights, then writes rows
 * with prepared statements. Posts are reached through findPost, then reachablePost, which also
 * asks ForumListCommands whether the thread is readable. The edit, delete, like and report
 * handlers depend on that check and refuse anything it rejects. moderateThread is separate: its
 * caller has already checked that the member is a moderator, and it answers nothing for an action
 * it does not know.
 */
#include "PostCommands.h"

#include "ForumListCommands.h"
#include "ModerationCommands.h"
#include "SampleCall.h"
#include "SampleForum.h"
#include "SampleText.h"
#include "ThreadCommands.h"
#include "UploadCommands.h"

#include <SQLiteCpp/Statement.h>

#include <ctime>
#include <string>

namespace sample {

namespace {

    std::int64_t now()
    {
        // Seconds since the epoch. This value is stored in the posted, sent and reported columns.
        return static_cast<std::int64_t>(std::time(nullptr));
    }

    SampleReply signInFirst()
    {
        // The extra "requires_authentication" flag tells the client that signing in would let the
        // action succeed.
        return SampleReply::failure("You must be logged in to do that.").set("requires_authentication", true);
    }

    bool isModerator(SampleCall& call)
    {
        const SampleUser* user = call.user();
        // A visitor who is not signed in is never a moderator, so the database is only asked when
        // a user exists.
        return user && ModerationCommands::isModerator(call.database(), user->id);
    }

    // The two columns of a post row that the permission checks need: which thread it is in and who
    // wrote it.
    struct PostFacts {
        std::int64_t threadID = 0;
        std::int64_t posterID = 0;
    };

    std::optional<PostFacts> findPost(SampleCall& call, std::optional<std::int64_t> postID)
    {
        // A missing or unparsable id gives no post without running a query.
        if (!postID) {
            return std::nullopt;
        }
        SQLite::Statement query(call.database().connection(), "SELECT thread_id, poster_id FROM posts WHERE id = ?");
        query.bind(1, *postID);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return PostFacts { query.getColumn(0).getInt64(), query.getColumn(1).getInt64() };
    }

    // A post the visitor may act on: its thread is readable to them (the
    // forum unlocked, the thread not deleted but for moderators).
    std::optional<PostFacts> reachablePost(SampleCall& call, std::optional<std::int64_t> postID)
    {
        auto post = findPost(call, postID);
        if (post && !ForumListCommands::threadReadable(call, post->threadID)) {
            return std::nullopt;
        }
        return post;
    }

    bool threadClosed(SampleCall& call, std::int64_t threadID)
    {
        SQLite::Statement query(call.database().connection(), "SELECT closed FROM threads WHERE id = ?");
        query.bind(1, threadID);
        // A thread id with no row counts as closed, so callers treat an unknown thread the same as
        // a locked one.
        return !query.executeStep() || query.getColumn(0).getInt() != 0;
    }

    // Binds the values to the placeholders in order, starting at 1, then runs the statement
    // without reading any rows. The count of values must match the count of "?" in the SQL.
    void run(SampleCall& call, const std::string& sql, std::initializer_list<std::int64_t> values)
    {
        SQLite::Statement statement(call.database().connection(), sql);
        int at = 1;
        for (const auto value : values) {
            statement.bind(at++, value);
        }
        statement.exec();
    }

    // Every subscriber but the poster has a new post to read.
    void markNewForSubscribers(SampleCall& call, std::int64_t threadID, std::int64_t posterID)
    {
        // The poster's own subscription is excluded by "user_id <> ?", so replying never marks
        // one's own thread as new.
        run(call, "UPDATE subscriptions SET new_posts = new_posts + 1 WHERE thread_id = ? AND user_id <> ?", { threadID, posterID });
    }

    // Splits a comma-separated list and keeps only the pieces made of 1 to 11 digits. Empty,
    // signed, non-numeric and longer pieces are dropped without error, and those length limits
    // keep std::stoll in range. For example, "3,x,17," gives {3, 17}.
    std::vector<std::int64_t> idList(const std::string& text)
    {
        std::vector<std::int64_t> ids;
        std::size_t at = 0;
        // The "<=" lets a trailing empty piece after the last comma be read (and then dropped),
        // and the npos check below ends the loop.
        while (at <= text.size()) {
            const auto comma = text.find(',', at);
            const std::string one = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            if (!one.empty() && one.find_first_not_of("0123456789") == std::string::npos && one.size() < 12) {
                ids.push_back(std::stoll(one));
            }
            if (comma == std::string::npos) {
                break;
            }
            at = comma + 1;
        }
        return ids;
    }

}

// Binds each command name to its handler. These are the names the client sends.
void PostCommands::install(SampleForum& forum)
{
    forum.registerCommand("post_reply", &PostCommands::postReply);
    forum.registerCommand("reply_conversation", &PostCommands::replyConversation);
    forum.registerCommand("post_edit", &PostCommands::postEdit);
    forum.registerCommand("delete_post", &PostCommands::deletePost);
    forum.registerCommand("like", &PostCommands::like);
    forum.registerCommand("report", &PostCommands::report);
    forum.registerCommand("subscribe_thread", &PostCommands::subscribeThread);
    forum.registerCommand("get_post", &PostCommands::getPost);
}

SampleReply PostCommands::postReply(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user) {
        return signInFirst();
    }
    // Without "threadid", the thread is taken from the quoted post in "postid", but only when that
    // post is reachable.
    std::optional<std::int64_t> threadID = call.integer("threadid");
    if (!threadID) {
        if (const auto quoted = reachablePost(call, call.integer("postid"))) {
            threadID = quoted->threadID;
        }
    }
    // Closed, unknown and unreadable threads all get the same answer, so the reply does not reveal
    // which case applied.
    if (!threadID || threadClosed(call, *threadID) || !ForumListCommands::threadReadable(call, *threadID)) {
        return SampleReply::failure("This thread is closed or does not exist.");
    }
    const std::string message = call.field("message");
    // A message that is empty or holds only spaces, tabs and line breaks is refused before
    // anything is written.
    if (message.find_first_not_of(" \t\r\n") == std::string::npos) {
        return SampleReply::failure("The message you have entered is too short.");
    }
    std::string html = SampleText::postHTML(message);
    // A non-empty "sig" is rendered like the message and joined after two line breaks.
    if (const std::string sig = call.field("sig"); !sig.empty()) {
        html += "<br/><br/>" + SampleText::postHTML(sig);
    }
    auto& db = call.database().connection();
    SQLite::Statement insert(db, "INSERT INTO posts (thread_id, poster_id, posted, title, html) VALUES (?, ?, ?, '', ?)");
    insert.bind(1, *threadID);
    insert.bind(2, user->id);
    insert.bind(3, now());
    insert.bind(4, html);
    insert.exec();
    // The new row id must be read right after the insert, before any other insert on this
    // connection changes it.
    const std::int64_t postID = db.getLastInsertRowid();
    // Pictures uploaded under this "poststarttime" are claimed for the new post.
    if (const auto stamp = call.integer("poststarttime")) {
        UploadCommands::attachToPost(call.database(), user->id, *stamp, postID);
    }
    markNewForSubscribers(call, *threadID, user->id);
    // The id is sent as a string, not a number.
    return SampleReply::success(kit::Value::object().set("postid", std::to_string(postID)));
}

SampleReply PostCommands::replyConversation(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user) {
        return signInFirst();
    }
    const auto conversationID = call.integer("conversationid");
    auto& db = call.database().connection();
    SQLite::Statement member(db, "SELECT 1 FROM conversation_members WHERE conversation_id = ? AND user_id = ?");
    // Binds 0 when the id is missing so the statement stays valid. The "!conversationID" test
    // below still refuses that case before the result is trusted.
    member.bind(1, conversationID.value_or(0));
    member.bind(2, user->id);
    if (!conversationID || !member.executeStep()) {
        return SampleReply::failure("That conversation does not exist or you are not one of its members.");
    }
    const std::string message = call.field("message");
    if (message.find_first_not_of(" \t\r\n") == std::string::npos) {
        return SampleReply::failure("The message you have entered is too short.");
    }
    SQLite::Statement insert(db, "INSERT INTO conversation_messages (conversation_id, sender_id, html, sent) VALUES (?, ?, ?, ?)");
    insert.bind(1, *conversationID);
    insert.bind(2, user->id);
    insert.bind(3, SampleText::postHTML(message));
    insert.bind(4, now());
    insert.exec();
    // Every other member gets the unread flag set; the sender's own flag is left unchanged.
    run(call, "UPDATE conversation_members SET unread = 1 WHERE conversation_id = ? AND user_id <> ?", { *conversationID, user->id });
    return SampleReply::success();
}

SampleReply PostCommands::postEdit(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user) {
        return signInFirst();
    }
    const auto postID = call.integer("postid");
    const auto post = reachablePost(call, postID);
    // The author or a moderator may edit. An unreachable post fails in the same way as a post
    // belonging to someone else.
    if (!post || (post->posterID != user->id && !isModerator(call))) {
        return SampleReply::failure("You do not have permission to edit this post.");
    }
    const std::string message = call.field("message");
    if (message.find_first_not_of(" \t\r\n") == std::string::npos) {
        return SampleReply::failure("The message you have entered is too short.");
    }
    // The edit text is what the member wrote (ThreadCommands::postRecord):
    // the pictures the post claimed stay at its end.
    auto& db = call.database().connection();
    SQLite::Statement query(db, "SELECT html FROM posts WHERE id = ?");
    query.bind(1, *postID);
    // If no row is found, the stored html is empty, so nothing is kept after the new text.
    const std::string stored = query.executeStep() ? query.getColumn(0).getString() : std::string();
    const std::string written = UploadCommands::writtenPart(call.database(), *postID, stored);
    SQLite::Statement update(db, "UPDATE posts SET html = ? WHERE id = ?");
    // The newly written text replaces only the written part. Whatever follows it in the stored
    // html, such as the claimed pictures, is appended unchanged.
    update.bind(1, SampleText::postHTML(message) + stored.substr(written.size()));
    update.bind(2, *postID);
    update.exec();
    return SampleReply::success();
}

SampleReply PostCommands::deletePost(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user) {
        return signInFirst();
    }
    const auto postID = call.integer("postid");
    const auto post = reachablePost(call, postID);
    const bool moderator = isModerator(call);
    if (!post || (post->posterID != user->id && !moderator)) {
        return SampleReply::failure("You do not have permission to delete this post.");
    }
    // A thread's first post takes the thread with it.
    SQLite::Statement first(call.database().connection(), "SELECT id FROM posts WHERE thread_id = ? ORDER BY posted, id LIMIT 1");
    first.bind(1, post->threadID);
    const bool wholeThread = first.executeStep() && first.getColumn(0).getInt64() == *postID;
    if (wholeThread) {
        // Deleting the first post marks the whole thread deleted instead of the single post. OR
        // IGNORE turns a constraint conflict into no change.
        run(call, "INSERT OR IGNORE INTO deleted_threads (thread_id, reason) VALUES (?, '')", { post->threadID });
    } else {
        run(call, "INSERT OR IGNORE INTO deleted_posts (post_id, deleted_by, reason) VALUES (?, ?, '')", { *postID, user->id });
    }
    return SampleReply::success();
}

SampleReply PostCommands::like(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user) {
        return signInFirst();
    }
    const auto postID = call.integer("postid");
    const auto post = reachablePost(call, postID);
    // Liking one's own post is refused in the same way as liking an unreachable post.
    if (!post || post->posterID == user->id) {
        return SampleReply::failure("You cannot like this post.");
    }
    // A second like takes the first back.
    SQLite::Statement liked(call.database().connection(), "SELECT 1 FROM post_likes WHERE post_id = ? AND user_id = ?");
    liked.bind(1, *postID);
    liked.bind(2, user->id);
    // An existing like row means this call removes it; otherwise a row is added. Repeated likes
    // therefore switch back and forth.
    if (liked.executeStep()) {
        run(call, "DELETE FROM post_likes WHERE post_id = ? AND user_id = ?", { *postID, user->id });
    } else {
        run(call, "INSERT INTO post_likes (post_id, user_id) VALUES (?, ?)", { *postID, user->id });
    }
    return SampleReply::success();
}

SampleReply PostCommands::report(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user) {
        return signInFirst();
    }
    const auto postID = call.integer("postid");
    if (!reachablePost(call, postID)) {
        return SampleReply::failure("Invalid post specified.");
    }
    const std::string reason = call.field("reason");
    // A report needs a reason that contains some character other than whitespace.
    if (reason.find_first_not_of(" \t\r\n") == std::string::npos) {
        return SampleReply::failure("Please say why you report this post.");
    }
    SQLite::Statement insert(call.database().connection(),
        "INSERT INTO post_reports (post_id, user_id, reason, reported) VALUES (?, ?, ?, ?)");
    insert.bind(1, *postID);
    insert.bind(2, user->id);
    insert.bind(3, reason);
    insert.bind(4, now());
    insert.exec();
    return SampleReply::success();
}

SampleReply PostCommands::subscribeThread(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user) {
        return signInFirst();
    }
    const auto threadID = call.integer("threadid");
    if (!threadID || !ForumListCommands::threadReadable(call, *threadID)) {
        return SampleReply::failure("Invalid thread specified.");
    }
    // OR IGNORE makes a conflicting insert change nothing instead of failing the command.
    run(call, "INSERT OR IGNORE INTO subscriptions (user_id, thread_id) VALUES (?, ?)", { user->id, *threadID });
    return SampleReply::success();
}

SampleReply PostCommands::getPost(SampleCall& call)
{
    const auto postID = call.integer("postid");
    // Posts of a forum with a password stay hidden until the visitor has
    // unlocked it, and those of deleted threads but from moderators.
    const auto post = reachablePost(call, postID);
    if (!post) {
        return SampleReply::failure("Invalid post specified.");
    }
    kit::Value record = ThreadCommands::postRecord(call, *postID);
    // A post marked deleted in its record is answered as invalid, even though reachablePost let
    // the caller through.
    if (record["deleted"].boolValue()) {
        return SampleReply::failure("Invalid post specified.");
    }
    kit::Value data = kit::Value::object();
    data.set("post_id", record["post_id"]);
    data.set("forum_id", record["forum_id"]);
    data.set("thread_id", std::to_string(post->threadID));
    data.set("username", record["username"]);
    data.set("post_link", record["post_link"]);
    // Only the first of the post's images is sent.
    if (const auto& images = record["images"]; images.size() > 0) {
        data.set("image", images[0]);
    }
    // A share returns just the common facts plus the quotable text. It skips the signature, the
    // poster's details and the permission flags.
    if (call.field("type") == "facebook") {
        // A share's description: the post's text.
        data.set("html", record["quotable"]);
        return SampleReply::success(std::move(data));
    }
    // The post by itself: its body (with the signature when asked), its
    // poster and what the member may do with it.
    std::string html = record["text"].stringValue();
    if (record.has("sig")) {
        html += "<br/><span class=\"signature\">" + record["sig"].stringValue() + "</span>";
    }
    data.set("html", html);
    // Each poster fact is copied only when the record has it, so missing keys stay absent from the
    // reply instead of being sent empty.
    for (const char* key : { "avatarurl", "userid", "post_timestamp", "quotable", "usertitle", "joindate", "numposts" }) {
        if (record.has(key)) {
            data.set(key, record[key]);
        }
    }
    // Replying and attaching are offered only to a signed-in visitor on an open thread.
    const bool canPost = call.user() != nullptr && !threadClosed(call, post->threadID);
    data.set("canpost", canPost);
    data.set("canattach", canPost);
    return SampleReply::success(std::move(data));
}

std::optional<SampleReply> PostCommands::moderateThread(SampleCall& call, const std::string& what)
{
    // The query binds 0 when "threadid" is missing. "known" needs both an id and a matching row,
    // and the lock, stick and delete-thread actions refuse the thread without it.
    const auto threadID = call.integer("threadid");
    auto& db = call.database().connection();
    SQLite::Statement thread(db, "SELECT closed, sticky FROM threads WHERE id = ?");
    thread.bind(1, threadID.value_or(0));
    const bool known = threadID && thread.executeStep();
    const auto invalid = [] { return SampleReply::failure("Invalid thread specified."); };
    if (what == "lock" || what == "unlock" || what == "openclosethread") {
        if (!known) {
            return invalid();
        }
        // "openclosethread" reverses the stored state: a thread with closed = 0 gets closed, and
        // any other value opens it. "lock" closes and "unlock" opens.
        const bool close = what == "openclosethread" ? thread.getColumn(0).getInt() == 0 : what == "lock";
        run(call, "UPDATE threads SET closed = ? WHERE id = ?", { close ? 1 : 0, *threadID });
        return SampleReply::success();
    }
    if (what == "stick" || what == "unstick") {
        if (!known) {
            return invalid();
        }
        // vBulletin 3 and 4 send "stick" both ways.
        const bool platformToggles = call.forum().options().platform.rfind("vb", 0) == 0 && call.forum().options().platform != "vb50";
        // On those platforms, "stick" on a thread that is already sticky unsticks it. Elsewhere
        // "stick" always sets 1 and "unstick" always sets 0.
        const bool stick = what == "stick" && !(platformToggles && thread.getColumn(1).getInt() != 0);
        run(call, "UPDATE threads SET sticky = ? WHERE id = ?", { stick ? 1 : 0, *threadID });
        return SampleReply::success();
    }
    if (what == "undeleteposts" || what == "deleteposts") {
        // "postids" holds comma-separated ids. Nothing is done when none of them parse.
        const auto ids = idList(call.field("postids"));
        if (ids.empty()) {
            return SampleReply::failure("No posts were chosen.");
        }
        // Undeleting removes any deleted mark. Deleting only marks ids that exist as posts, so
        // unknown ids are skipped silently.
        for (const auto id : ids) {
            if (what == "undeleteposts") {
                run(call, "DELETE FROM deleted_posts WHERE post_id = ?", { id });
            } else if (findPost(call, id)) {
                run(call, "INSERT OR IGNORE INTO deleted_posts (post_id, deleted_by, reason) VALUES (?, ?, '')", { id, call.user()->id });
            }
        }
        return SampleReply::success();
    }
    if (what == "deletethread") {
        if (!known) {
            return invalid();
        }
        run(call, "INSERT OR IGNORE INTO deleted_threads (thread_id, reason) VALUES (?, '')", { *threadID });
        return SampleReply::success();
    }
    return std::nullopt;
}

}
