/*
 * Serves the thread-reading commands: get_thread, get_announcement, get_cms_article and
 * get_conversation. Each handler loads an ordered list of post or message ids from SQLite and
 * picks a page of it. perPageOf sets the page size, windowAt or a plain page number picks the
 * page, and finish clamps it into range and fixes the index span. Only the ids inside that span
 * are turned into records. Thread reads also pass the forum's password gate, hide deleted threads
 * from those who may not see them, and record how far the member has read in thread_read_marks and
 * thread_reads before the reply is built.
 */
#include "ThreadCommands.h"

#include "ForumListCommands.h"
#include "ModerationCommands.h"
#include "PollCommands.h"
#include "ProfileCommands.h"
#include "SampleCall.h"
#include "SampleForum.h"
#include "SampleText.h"
#include "UploadCommands.h"
#include "VoteCommands.h"

#include "kit/base/URL.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace sample {

namespace {

    // Page size used when the request carries no "perpage".
    constexpr std::int64_t kDefaultPerPage = 10;
    // Upper bound on a page's size, whatever the client asks for.
    constexpr std::int64_t kMostPerPage = 100;

    // The page of a list that a request asked for, and the posts on it.
    struct Window {
        // One-based page number; only meaningful after finish has clamped it.
        std::int64_t page = 1;
        // Index into the id list of the first item shown, inclusive; set only by finish.
        std::size_t first = 0;
        // Index one past the last item shown, so the span is [first, end); end == 0 means nothing
        // is shown.
        std::size_t end = 0;
        // The post the client should scroll to, after a jump.
        std::optional<std::int64_t> gotoPost;
    };

    std::int64_t perPageOf(SampleCall& call)
    {
        // Out-of-range sizes are pulled into 1..100: perpage 0 gives 1, 500 gives 100, and no
        // perpage gives 10.
        return std::clamp(call.integer("perpage").value_or(kDefaultPerPage), std::int64_t { 1 }, kMostPerPage);
    }

    std::int64_t pagesOf(std::size_t total, std::int64_t perPage)
    {
        // Ceiling division with a floor of one page: 25 items at 10 per page give (25 + 9) / 10 =
        // 3, and 0 items still give page 1, so an empty list has one empty page.
        return std::max<std::int64_t>(1, (static_cast<std::int64_t>(total) + perPage - 1) / perPage);
    }

    // The page holding the post at `index`, scrolled to it.
    Window windowAt(const std::vector<std::int64_t>& ids, std::int64_t perPage, std::size_t index)
    {
        Window window;
        // Zero-based index to one-based page: index 23 at 10 per page is page 3. first and end
        // stay zero until finish.
        window.page = static_cast<std::int64_t>(index) / perPage + 1;
        // An index past the end points at the last id, so a jump never scrolls to a missing post;
        // an empty list has nothing to scroll to.
        window.gotoPost = ids.empty() ? std::nullopt : std::optional(ids[std::min(index, ids.size() - 1)]);
        return window;
    }

    Window finish(Window window, std::size_t total, std::int64_t perPage)
    {
        // Clamping comes first, so the arithmetic below never sees a page below 1. Page 7 of 25
        // items at 10 per page becomes page 3, and page -2 becomes page 1.
        window.page = std::clamp<std::int64_t>(window.page, 1, pagesOf(total, perPage));
        // With page 3, 25 items and 10 per page: first is min(25, 20) = 20 and end is min(25, 30)
        // = 25. An empty list gives first = end = 0.
        window.first = std::min(total, static_cast<std::size_t>((window.page - 1) * perPage));
        window.end = std::min(total, window.first + static_cast<std::size_t>(perPage));
        return window;
    }

    // A plain page number; anything else is the first page.
    Window windowOfPage(SampleCall& call, std::size_t total, std::int64_t perPage)
    {
        Window window;
        // An absent or non-integer page falls back to 1; any number is taken as given and left to
        // finish to clamp.
        window.page = call.integer("page").value_or(1);
        return finish(window, total, perPage);
    }

    std::vector<std::int64_t> idsOf(SQLite::Statement& query)
    {
        std::vector<std::int64_t> out;
        while (query.executeStep()) {
            // Column 0 of each row, kept in the query's own order, which the page arithmetic
            // depends on.
            out.push_back(query.getColumn(0).getInt64());
        }
        return out;
    }

    std::vector<std::int64_t> threadPosts(SampleCall& call, std::int64_t threadID)
    {
        // Sorting by time and then by id keeps posts with the same timestamp in a fixed order, so
        // an index means the same post on every request.
        SQLite::Statement query(call.database().connection(), "SELECT id FROM posts WHERE thread_id = ? ORDER BY posted, id");
        query.bind(1, threadID);
        return idsOf(query);
    }

    // The first post this member has not seen: after the last one marked
    // seen, the last post of a thread read to its end, else the first.
    std::size_t firstUnreadIndex(SampleCall& call, std::int64_t threadID, const std::vector<std::int64_t>& posts)
    {
        const SampleUser* user = call.user();
        if (!user || posts.empty()) {
            // Guests keep no read place, and an empty thread has only index 0.
            return 0;
        }
        auto& db = call.database().connection();
        SQLite::Statement mark(db, "SELECT last_read_post_id FROM thread_read_marks WHERE user_id = ? AND thread_id = ?");
        mark.bind(1, user->id);
        mark.bind(2, threadID);
        if (mark.executeStep()) {
            const auto seen = std::find(posts.begin(), posts.end(), mark.getColumn(0).getInt64());
            if (seen != posts.end()) {
                // The post after the marked one, capped at the last post. With posts [5, 8, 9], a
                // mark on 8 gives index 2 (post 9), and a mark on 9 gives index 3, capped to 2. A
                // mark whose post is no longer in the list falls through to the check below.
                return std::min(posts.size() - 1, static_cast<std::size_t>(seen - posts.begin()) + 1);
            }
        }
        SQLite::Statement read(db, "SELECT 1 FROM thread_reads WHERE user_id = ? AND thread_id = ?");
        read.bind(1, user->id);
        read.bind(2, threadID);
        // A thread recorded as read to its end opens on its last post; otherwise reading starts
        // from the first post.
        return read.executeStep() ? posts.size() - 1 : 0;
    }

    // Remembers what a member has seen: the last post shown, never going
    // back; the last page marks the thread read and its subscription seen.
    void markRead(SampleCall& call, std::int64_t threadID, const std::vector<std::int64_t>& posts, const Window& window)
    {
        const SampleUser* user = call.user();
        // Nothing shown means there is nothing to mark, and posts[window.end - 1] would be out of
        // range.
        if (!user || window.end == 0) {
            return;
        }
        auto& db = call.database().connection();
        const std::int64_t lastShown = posts[window.end - 1];
        SQLite::Statement previous(db, "SELECT last_read_post_id FROM thread_read_marks WHERE user_id = ? AND thread_id = ?");
        previous.bind(1, user->id);
        previous.bind(2, threadID);
        const auto before = previous.executeStep() ? std::find(posts.begin(), posts.end(), previous.getColumn(0).getInt64()) : posts.end();
        // The mark is written only when none exists, when its post has left the list, or when it
        // lies before the last post shown. A member on page 1 (end 10) whose mark is at index 14
        // keeps the mark at 14.
        if (before == posts.end() || before - posts.begin() < static_cast<std::ptrdiff_t>(window.end) - 1) {
            SQLite::Statement mark(db, "INSERT OR REPLACE INTO thread_read_marks (user_id, thread_id, last_read_post_id) VALUES (?, ?, ?)");
            mark.bind(1, user->id);
            mark.bind(2, threadID);
            mark.bind(3, lastShown);
            mark.exec();
        }
        // Only a page reaching the thread's last post counts as reading it through. INSERT OR
        // IGNORE makes a repeat visit harmless, and the subscription's new-post count is cleared
        // at the same moment.
        if (window.end == posts.size()) {
            SQLite::Statement read(db, "INSERT OR IGNORE INTO thread_reads (user_id, thread_id) VALUES (?, ?)");
            read.bind(1, user->id);
            read.bind(2, threadID);
            read.exec();
            SQLite::Statement seen(db, "UPDATE subscriptions SET new_posts = 0 WHERE user_id = ? AND thread_id = ?");
            seen.bind(1, user->id);
            seen.bind(2, threadID);
            seen.exec();
        }
    }

    // The addresses of the pictures written into post HTML (<img src="...">).
    std::vector<std::string> inlinePictures(const std::string& html)
    {
        std::vector<std::string> out;
        // Each "<img " starts a search. Only a double-quoted src= that comes before the tag's '>'
        // is taken: <img alt="a" src="p.png"> yields p.png.
        for (std::size_t at = html.find("<img "); at != std::string::npos; at = html.find("<img ", at + 1)) {
            const std::size_t end = html.find('>', at);
            const std::size_t src = html.find("src=\"", at);
            if (src == std::string::npos || src > end) {
                // A src= found past this tag's end belongs to a later element, so it is skipped
                // here.
                continue;
            }
            const std::size_t close = html.find('"', src + 5);
            if (close != std::string::npos) {
                out.push_back(html.substr(src + 5, close - src - 5));
            }
        }
        return out;
    }

    std::string thumbnailURL(SampleCall& call, const std::string& picture, int side)
    {
        // The picture's address is escaped as a query component, and one side value serves as both
        // width and height. Attached pictures use 80 and pictures inside a post use 160.
        return call.forumURL() + "/colloquo/image.php?url=" + kit::escapeQueryComponent(picture) + "&w=" + std::to_string(side)
            + "&h=" + std::to_string(side);
    }

    bool isModerator(SampleCall& call)
    {
        const SampleUser* user = call.user();
        // Guests are never moderators; for a signed-in member the moderation table decides.
        return user && ModerationCommands::isModerator(call.database(), user->id);
    }

    // Where the thread lives and whether it may be read.
    struct Thread {
        // Thread id; findThread copies the one it was asked for.
        std::int64_t id = 0;
        std::int64_t forumID = 0;
        std::string title;
        bool sticky = false;
    };

    // Returns nothing both for a missing thread and for a deleted one the asker may not see, so
    // callers give the same reply in both cases.
    std::optional<Thread> findThread(SampleCall& call, std::int64_t threadID)
    {
        // The EXISTS column reads as 0 or 1, and it is the only way this query learns of deletion.
        SQLite::Statement query(call.database().connection(),
            "SELECT t.forum_id, t.title, t.sticky, EXISTS (SELECT 1 FROM deleted_threads d WHERE d.thread_id = t.id)"
            " FROM threads t WHERE t.id = ?");
        query.bind(1, threadID);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        // A deleted thread stays for the moderators alone.
        if (query.getColumn(3).getInt() != 0 && !ForumListCommands::seesDeleted(call)) {
            return std::nullopt;
        }
        return Thread { threadID, query.getColumn(0).getInt64(), query.getColumn(1).getString(), query.getColumn(2).getInt() != 0 };
    }

    // Used by get_thread when only a post id is given, to find the thread it belongs to.
    std::optional<std::int64_t> threadOfPost(SampleCall& call, std::int64_t postID)
    {
        SQLite::Statement query(call.database().connection(), "SELECT thread_id FROM posts WHERE id = ?");
        query.bind(1, postID);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return query.getColumn(0).getInt64();
    }

    bool platformIs(SampleCall& call, std::initializer_list<const char*> codes)
    {
        const std::string& platform = call.forum().options().platform;
        // Exact string comparison against the configured platform code.
        return std::any_of(codes.begin(), codes.end(), [&platform](const char* code) { return platform == code; });
    }

    // The facts every page of a thread carries besides its posts.
    void threadFacts(SampleCall& call, const Thread& thread, kit::Value& data)
    {
        const SampleUser* user = call.user();
        data.set("title", thread.title);
        SQLite::Statement closedQuery(call.database().connection(), "SELECT closed FROM threads WHERE id = ?");
        closedQuery.bind(1, thread.id);
        // Read fresh here because Thread does not carry the closed state; a missing row counts as
        // open.
        const bool closed = closedQuery.executeStep() && closedQuery.getColumn(0).getInt() != 0;
        // Replying needs a signed-in member and an open thread, while attaching needs only the
        // sign-in.
        data.set("canpost", user != nullptr && !closed);
        data.set("canattach", user != nullptr);
        bool subscribed = false;
        if (user) {
            SQLite::Statement query(call.database().connection(), "SELECT 1 FROM subscriptions WHERE user_id = ? AND thread_id = ?");
            query.bind(1, user->id);
            query.bind(2, thread.id);
            subscribed = query.executeStep();
        }
        data.set("subscribed", subscribed);
        // The sample forum keeps one poll per thread, named by the thread.
        if (PollCommands::hasPoll(call.database(), thread.id)) {
            data.set("pollid", thread.id);
        }
        if (isModerator(call)) {
            // Open or close, stick or unstick, move, delete the thread or posts, ban.
            data.set("mod", (closed ? 0x10 : 0x20) | (thread.sticky ? 0x04 : 0x02) | 0x40 | 0x08 | 0x01 | 0x80);
        }
        // vBulletin 5 and XenForo name their own thread addresses.
        if (platformIs(call, { "vb50", "xen10" })) {
            // Built from the thread id under /threads/, with a trailing slash.
            data.set("thread_link", call.forumURL() + "/threads/" + std::to_string(thread.id) + "/");
        }
        VoteCommands::threadFacts(call, thread.id, data);
    }

    kit::Value records(SampleCall& call, const std::vector<std::int64_t>& posts, const Window& window)
    {
        kit::Value out = kit::Value::array();
        // One postRecord per id in [first, end); an empty window gives an empty array.
        for (std::size_t i = window.first; i < window.end; ++i) {
            out.push(ThreadCommands::postRecord(call, posts[i]));
        }
        return out;
    }

}

void ThreadCommands::install(SampleForum& forum)
{
    forum.registerCommand("get_thread", &ThreadCommands::getThread);
    forum.registerCommand("get_announcement", &ThreadCommands::getAnnouncement);
    forum.registerCommand("get_cms_article", &ThreadCommands::getCmsArticle);
    forum.registerCommand("get_conversation", &ThreadCommands::getConversation);
}

kit::Value ThreadCommands::postRecord(SampleCall& call, std::int64_t postID)
{
    auto& db = call.database().connection();
    // Inner joins mean a post whose thread, forum or poster row is missing returns no row. Left
    // joins keep posts that were never deleted, with empty reason and deleter.
    SQLite::Statement post(db,
        "SELECT p.thread_id, t.forum_id, f.name, p.title, p.html, p.posted, u.id, u.username, coalesce(u.avatar, ''),"
        " u.usertitle, u.joindate, u.signature, u.online,"
        " (SELECT count(*) FROM posts x WHERE x.poster_id = u.id),"
        " d.post_id IS NOT NULL, coalesce(d.reason, ''), coalesce(m.username, '')"
        " FROM posts p JOIN threads t ON t.id = p.thread_id JOIN forums f ON f.id = t.forum_id"
        " JOIN users u ON u.id = p.poster_id"
        " LEFT JOIN deleted_posts d ON d.post_id = p.id LEFT JOIN users m ON m.id = d.deleted_by"
        " WHERE p.id = ?");
    post.bind(1, postID);
    kit::Value record = kit::Value::object();
    if (!post.executeStep()) {
        // An unknown post id, or a post missing one of its joined rows, yields an empty object
        // rather than a failure.
        return record;
    }
    const std::string stored = post.getColumn(4).getString();
    const std::int64_t posterID = post.getColumn(6).getInt64();
    const SampleUser* user = call.user();
    const bool own = user && user->id == posterID;
    const bool moderator = isModerator(call);

    // Ids and counts go out as strings, while online and the permission flags stay numbers or
    // booleans.
    record.set("post_id", std::to_string(postID));
    record.set("forum_id", std::to_string(post.getColumn(1).getInt64()));
    record.set("forum_title", post.getColumn(2).getString());
    record.set("title", post.getColumn(3).getString());
    record.set("username", post.getColumn(7).getString());
    record.set("userid", std::to_string(posterID));
    record.set("post_timestamp", SampleText::timeText(post.getColumn(5).getInt64()));
    if (const std::string avatar = post.getColumn(8).getString(); !avatar.empty()) {
        record.set("avatarurl", ProfileCommands::pictureURL(call, avatar));
    }
    if (const std::string title = post.getColumn(9).getString(); !title.empty()) {
        record.set("usertitle", title);
    }
    if (const std::string joined = post.getColumn(10).getString(); !joined.empty()) {
        record.set("joindate", joined);
    }
    record.set("numposts", std::to_string(post.getColumn(13).getInt64()));
    record.set("online", post.getColumn(12).getInt());
    // Editing and deleting go to the poster and to moderators; a like needs a signed-in member who
    // is not the poster.
    record.set("canedit", own || moderator);
    record.set("candelete", own || moderator);
    record.set("canlike", user != nullptr && !own);
    // Who liked it: the list behind the likes route, and whether the asker did.
    SQLite::Statement likers(db, "SELECT u.id, u.username FROM post_likes l JOIN users u ON u.id = l.user_id WHERE l.post_id = ? ORDER BY u.username");
    likers.bind(1, postID);
    std::string names;
    int likes = 0;
    bool liked = false;
    while (likers.executeStep()) {
        names += (names.empty() ? "" : ", ") + likers.getColumn(1).getString();
        liked = liked || (user && likers.getColumn(0).getInt64() == user->id);
        ++likes;
    }
    // "likes" says whether the asker liked the post, not how many did.
    record.set("likes", liked);
    if (likes > 0) {
        record.set("likesusers", names);
        record.set("likestext", "<a href=\"lk://likes/" + std::to_string(postID) + "\">" + std::to_string(likes)
                + (likes == 1 ? " member likes" : " members like") + " this</a>");
    }

    // Only moderators still see what a deleted post said, in any form.
    const bool deleted = post.getColumn(14).getInt() != 0;
    // Once hidden, shown is empty, so the inline pictures, quotable text and edit text below come
    // out empty too, and the attachment loop never runs.
    const bool hidden = deleted && !ForumListCommands::seesDeleted(call);
    const std::string shown = hidden ? std::string() : call.shownHTML(stored);
    if (deleted) {
        record.set("deleted", true);
        const std::string deleter = post.getColumn(16).getString();
        // With no user row for deleted_by, the deleter falls back to the words "a moderator".
        record.set("del_username", deleter.empty() ? std::string("a moderator") : deleter);
        if (const std::string reason = post.getColumn(15).getString(); !reason.empty()) {
            record.set("del_reason", reason);
        }
    }
    record.set("text", shown);
    // Signatures are sent only when the request asks with signature=1 and the poster has one.
    if (const std::string signature = post.getColumn(11).getString(); call.field("signature") == "1" && !signature.empty()) {
        record.set("sig", call.shownHTML(signature));
    }

    // Attached pictures under the post, and the pictures inside it with
    // thumbnails of their own.
    SQLite::Statement attached(db, "SELECT picture FROM attachments WHERE post_id = ? ORDER BY id");
    attached.bind(1, postID);
    kit::Value images = kit::Value::array();
    kit::Value thumbs = kit::Value::array();
    while (!hidden && attached.executeStep()) {
        // An attachment's address is the forum URL, /images/, the stored picture name and ".png".
        const std::string full = call.forumURL() + "/images/" + attached.getColumn(0).getString() + ".png";
        images.push(full);
        thumbs.push(thumbnailURL(call, full, 80));
    }
    if (!images.items().empty()) {
        record.set("images", std::move(images));
        record.set("image_thumbs", std::move(thumbs));
    }
    kit::Value inPost = kit::Value::array();
    for (const auto& picture : inlinePictures(shown)) {
        kit::Value pair = kit::Value::object();
        pair.set("img", picture);
        pair.set("tmb", thumbnailURL(call, picture, 160));
        inPost.push(std::move(pair));
    }
    if (!inPost.items().empty()) {
        record.set("cq_images", std::move(inPost));
    }

    // Built from shown, so it matches what the reader saw, with any forum addresses already made
    // whole by shownHTML.
    record.set("quotable", SampleText::quotable(shown));
    // An edit starts from what the member wrote; the pictures the post
    // claimed stay (PostCommands::postEdit).
    record.set("edittext",
        hidden ? std::string() : SampleText::quotable(call.shownHTML(UploadCommands::writtenPart(call.database(), postID, stored))));
    // A vBulletin-style address naming the post twice: once as the query and once as the anchor.
    record.set("post_link", call.forumURL() + "/showthread.php?p=" + std::to_string(postID) + "#post" + std::to_string(postID));
    return record;
}

SampleReply ThreadCommands::getThread(SampleCall& call)
{
    const auto postID = call.integer("postid");
    std::optional<std::int64_t> threadID = call.integer("threadid");
    // threadid wins when both are given; postid only fills in a missing one.
    if (!threadID && postID) {
        threadID = threadOfPost(call, *postID);
    }
    // An unknown post id leaves no thread id, so it gets the same failure as a bad thread.
    const auto thread = threadID ? findThread(call, *threadID) : std::nullopt;
    if (!thread) {
        return SampleReply::failure("Invalid thread specified. If you followed a valid link, please notify the administrator.");
    }
    // A refused gate returns its own reply as it stands.
    if (auto refused = ForumListCommands::passwordGate(call, thread->forumID)) {
        return *refused;
    }

    const auto posts = threadPosts(call, thread->id);
    const std::int64_t perPage = perPageOf(call);
    Window window;
    const auto asked = call.integer("page");
    // Precedence: a post to jump to, then the first-unread page value, then the last-page value,
    // then a plain page number.
    if (postID) {
        const auto at = std::find(posts.begin(), posts.end(), *postID);
        // A post id that is not in this thread opens page 1 with no jump.
        window = at == posts.end() ? Window {} : windowAt(posts, perPage, static_cast<std::size_t>(at - posts.begin()));
    } else if (asked == kFirstUnreadPage) {
        window = windowAt(posts, perPage, firstUnreadIndex(call, thread->id, posts));
    } else if (asked == kLastPage) {
        window = windowAt(posts, perPage, posts.empty() ? 0 : posts.size() - 1);
    } else {
        window.page = asked.value_or(1);
    }
    // Every path is clamped here, and markRead runs only after that, so it marks the posts
    // actually shown.
    window = finish(window, posts.size(), perPage);
    markRead(call, thread->id, posts, window);

    kit::Value data = kit::Value::object();
    data.set("posts", records(call, posts, window));
    data.set("total_posts", static_cast<std::int64_t>(posts.size()));
    data.set("page", window.page);
    threadFacts(call, *thread, data);
    if (window.gotoPost) {
        data.set("gotopostid", std::to_string(*window.gotoPost));
    }
    return SampleReply::success(std::move(data));
}

SampleReply ThreadCommands::getAnnouncement(SampleCall& call)
{
    // Announcements are looked up by forum, so a forum id is required even when a single
    // announcement is asked for.
    const auto forumID = call.integer("forumid");
    if (!forumID) {
        return SampleReply::failure("Invalid forum specified.");
    }
    if (auto refused = ForumListCommands::passwordGate(call, *forumID)) {
        return *refused;
    }
    // One announcement, or every announcement of the forum, each its first
    // post; a deleted one only for moderators.
    std::string sql = "SELECT t.id, t.title FROM threads t WHERE t.announcement <> 0 AND t.forum_id = ?"
        + ForumListCommands::hideDeletedThreads(call, "t.id");
    const auto announcementID = call.integer("announcementid");
    if (announcementID) {
        sql += " AND t.id = ?";
    }
    SQLite::Statement query(call.database().connection(), sql + " ORDER BY t.id DESC");
    // The forum is parameter 1 and the optional announcement id is parameter 2, matching the order
    // the conditions were appended.
    query.bind(1, *forumID);
    if (announcementID) {
        query.bind(2, *announcementID);
    }
    std::vector<std::int64_t> firstPosts;
    std::string title;
    // Newest announcement first. An announcement thread with no posts adds no record, and the
    // title kept is that of the first row read.
    while (query.executeStep()) {
        const auto posts = threadPosts(call, query.getColumn(0).getInt64());
        if (!posts.empty()) {
            firstPosts.push_back(posts.front());
        }
        if (title.empty()) {
            title = query.getColumn(1).getString();
        }
    }
    if (firstPosts.empty()) {
        return SampleReply::failure("Invalid announcement specified.");
    }
    // Paging runs over the announcements' first posts. No read place is kept and there is no jump
    // to a post.
    const Window window = windowOfPage(call, firstPosts.size(), perPageOf(call));
    kit::Value data = kit::Value::object();
    data.set("posts", records(call, firstPosts, window));
    data.set("total_posts", static_cast<std::int64_t>(firstPosts.size()));
    data.set("page", window.page);
    // A single announcement shows its own title; several share the heading "Announcements".
    data.set("title", firstPosts.size() == 1 ? title : std::string("Announcements"));
    data.set("canpost", false);
    data.set("canattach", false);
    return SampleReply::success(std::move(data));
}

SampleReply ThreadCommands::getCmsArticle(SampleCall& call)
{
    const auto articleID = call.integer("articleid");
    SQLite::Statement article(call.database().connection(), "SELECT thread_id, title FROM cms_articles WHERE id = ?");
    // The bind happens before the check, so a missing id binds 0. The check below short-circuits
    // and never steps the query in that case.
    article.bind(1, articleID.value_or(0));
    if (!articleID || !article.executeStep()) {
        return SampleReply::failure("That article does not exist.");
    }
    // findThread applies the deleted-thread rule, so a hidden article reads as missing.
    const auto thread = findThread(call, article.getColumn(0).getInt64());
    if (!thread) {
        return SampleReply::failure("That article does not exist.");
    }
    if (auto refused = ForumListCommands::passwordGate(call, thread->forumID)) {
        return *refused;
    }
    // The article is its thread's first post; the others are its comments.
    const auto posts = threadPosts(call, thread->id);
    const Window window = windowOfPage(call, posts.size(), perPageOf(call));
    kit::Value data = kit::Value::object();
    data.set("posts", records(call, posts, window));
    data.set("total_posts", static_cast<std::int64_t>(posts.size()));
    data.set("page", window.page);
    threadFacts(call, *thread, data);
    // Set after threadFacts so that the article's title replaces the thread's.
    data.set("title", article.getColumn(1).getString());
    data.set("threadid", std::to_string(thread->id));
    return SampleReply::success(std::move(data));
}

SampleReply ThreadCommands::getConversation(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user) {
        // The failure carries requires_authentication so the client can offer a sign-in.
        return SampleReply::failure("You must be logged in to read conversations.").set("requires_authentication", true);
    }
    const auto conversationID = call.integer("conversationid");
    auto& db = call.database().connection();
    // Joining on membership makes a conversation the asker is not part of look the same as one
    // that does not exist.
    SQLite::Statement conversation(db,
        "SELECT c.title FROM conversations c JOIN conversation_members m ON m.conversation_id = c.id"
        " WHERE c.id = ? AND m.user_id = ?");
    conversation.bind(1, conversationID.value_or(0));
    conversation.bind(2, user->id);
    if (!conversationID || !conversation.executeStep()) {
        return SampleReply::failure("That conversation does not exist or you are not one of its members.");
    }

    SQLite::Statement messages(db, "SELECT id FROM conversation_messages WHERE conversation_id = ? ORDER BY sent, id");
    messages.bind(1, *conversationID);
    const auto ids = idsOf(messages);
    const std::int64_t perPage = perPageOf(call);
    Window window;
    const auto asked = call.integer("page");
    // Conversations keep no place of their own: the first unread is the
    // first message of an unread conversation, else the last.
    if (asked == kFirstUnreadPage || asked == kLastPage) {
        SQLite::Statement unread(db, "SELECT unread FROM conversation_members WHERE conversation_id = ? AND user_id = ?");
        unread.bind(1, *conversationID);
        unread.bind(2, user->id);
        const bool isUnread = unread.executeStep() && unread.getColumn(0).getInt() != 0;
        window = windowAt(ids, perPage, asked == kFirstUnreadPage && isUnread ? 0 : (ids.empty() ? 0 : ids.size() - 1));
    } else {
        window.page = asked.value_or(1);
    }
    window = finish(window, ids.size(), perPage);
    // The unread flag clears only when the page reaches the last message, as with a thread's read
    // mark.
    if (window.end == ids.size()) {
        SQLite::Statement seen(db, "UPDATE conversation_members SET unread = 0 WHERE conversation_id = ? AND user_id = ?");
        seen.bind(1, *conversationID);
        seen.bind(2, user->id);
        seen.exec();
    }

    kit::Value posts = kit::Value::array();
    for (std::size_t i = window.first; i < window.end; ++i) {
        // One query per message in the window. A message whose sender row is missing is skipped,
        // so posts can hold fewer records than the window, while total_posts still counts every
        // id.
        SQLite::Statement message(db,
            "SELECT m.html, m.sent, u.id, u.username, coalesce(u.avatar, ''), u.usertitle, u.online"
            " FROM conversation_messages m JOIN users u ON u.id = m.sender_id WHERE m.id = ?");
        message.bind(1, ids[i]);
        if (!message.executeStep()) {
            continue;
        }
        kit::Value record = kit::Value::object();
        record.set("post_id", std::to_string(ids[i]));
        const std::string shown = call.shownHTML(message.getColumn(0).getString());
        record.set("text", shown);
        record.set("post_timestamp", SampleText::timeText(message.getColumn(1).getInt64()));
        record.set("userid", std::to_string(message.getColumn(2).getInt64()));
        record.set("username", message.getColumn(3).getString());
        if (const std::string avatar = message.getColumn(4).getString(); !avatar.empty()) {
            record.set("avatarurl", ProfileCommands::pictureURL(call, avatar));
        }
        if (const std::string title = message.getColumn(5).getString(); !title.empty()) {
            record.set("usertitle", title);
        }
        record.set("online", message.getColumn(6).getInt());
        // Only the sender may edit a message; moderators get no exception here.
        record.set("canedit", message.getColumn(2).getInt64() == user->id);
        record.set("quotable", SampleText::quotable(shown));
        posts.push(std::move(record));
    }

    // Recipients are everyone but the asker, in username order and joined with ", ".
    SQLite::Statement members(db,
        "SELECT u.username FROM conversation_members m JOIN users u ON u.id = m.user_id"
        " WHERE m.conversation_id = ? AND m.user_id <> ? ORDER BY u.username");
    members.bind(1, *conversationID);
    members.bind(2, user->id);
    std::string recipients;
    while (members.executeStep()) {
        recipients += (recipients.empty() ? "" : ", ") + members.getColumn(0).getString();
    }

    kit::Value data = kit::Value::object();
    data.set("posts", std::move(posts));
    data.set("total_posts", static_cast<std::int64_t>(ids.size()));
    data.set("page", window.page);
    data.set("title", conversation.getColumn(0).getString());
    data.set("recipients", recipients);
    // Any member may reply to a conversation, but attachments are never offered here.
    data.set("canpost", true);
    data.set("canattach", false);
    if (window.gotoPost) {
        data.set("gotopostid", std::to_string(*window.gotoPost));
    }
    return SampleReply::success(std::move(data));
}

}
