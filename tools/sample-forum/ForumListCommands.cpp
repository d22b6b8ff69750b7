/*
 * Builds the forum view and the search lists from the SQLite tables, and holds the visibility
 * rules that other command sets call. getForum checks a forum's link and password, then assembles
 * its sub-forums, paged normal threads, stickies and announcements, with threadRecord turning each
 * thread into a record. Readability builds up in layers: a forum needs no password or an unlock
 * token from the visitor's cookie, a thread needs its forum and, if deleted, a moderator, and a
 * post needs its thread in the same way. The search commands fill a Criteria, runSearch turns it
 * into one bound statement and filters the hits, and answerSearch stores them for paging by search
 * id.
 */
#include "ForumListCommands.h"

#include "ForumActionCommands.h"
#include "ModerationCommands.h"
#include "PollCommands.h"
#include "SampleCall.h"
#include "SampleForum.h"
#include "SampleSessions.h"
#include "SampleText.h"
#include "VoteCommands.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sample {

namespace {

// Cookie names: the first holds the token for the forums a visitor has unlocked, the second a
// guest's searcher token.
constexpr const char* kUnlockCookie = "sample_unlock";
constexpr const char* kSearcherCookie = "sample_searcher";
// Seconds in a day, used to turn a days filter into a time cutoff.
constexpr std::int64_t kDay = 86400;
// How long a search can be paged, and how many each searcher keeps.
constexpr std::int64_t kSearchLifetime = 3600;
// The most stored searches one member or guest token keeps. dropOldSearches trims to one fewer
// before each new insert.
constexpr std::int64_t kSearchesKept = 20;

struct Paging {
    int perPage = 10;
    int page = 1;
};

// Missing or non-numeric values take the defaults. Values out of range are clamped, not refused:
// perpage 0 becomes 1, perpage 900 becomes 500, and page -4 becomes 1.
Paging pagingOf(const SampleCall& call)
{
    Paging paging;
    paging.perPage = static_cast<int>(std::clamp<std::int64_t>(call.integer("perpage").value_or(10), 1, 500));
    paging.page = static_cast<int>(std::clamp<std::int64_t>(call.integer("page").value_or(1), 1, 100000));
    return paging;
}

// On these two platforms the client pages a search by sending its criteria again, so no search is
// stored and search_searchid is refused.
bool pagesByCriteria(SampleCall& call)
{
    const auto& platform = call.forum().options().platform;
    return platform == "phpbb30" || platform == "ipb3";
}

// The protected forums this visitor has unlocked, by the cookie's token.
bool unlocked(SampleCall& call, std::int64_t forumID)
{
    const std::string token = call.cookie(kUnlockCookie);
    // A visitor without the cookie has unlocked nothing.
    if (token.empty()) {
        return false;
    }
    SQLite::Statement query(call.database().connection(), "SELECT 1 FROM forum_unlocks WHERE token = ? AND forum_id = ?");
    query.bind(1, token);
    query.bind(2, forumID);
    return query.executeStep();
}

void unlock(SampleCall& call, std::int64_t forumID)
{
    std::string token = call.cookie(kUnlockCookie);
    // Only a token this forum handed out is kept; anything else gets a new one.
    bool known = false;
    if (!token.empty()) {
        SQLite::Statement query(call.database().connection(), "SELECT 1 FROM forum_unlocks WHERE token = ?");
        query.bind(1, token);
        known = query.executeStep();
    }
    // An absent or unknown token is replaced, and the new one is sent back as an HttpOnly cookie
    // scoped to the site's path.
    if (!known) {
        token = SampleSessions::randomToken();
        call.setCookie(std::string(kUnlockCookie) + "=" + token + "; Path=" + call.site().path + "; HttpOnly");
    }
    // OR IGNORE lets the same forum be unlocked again without failing.
    SQLite::Statement insert(call.database().connection(), "INSERT OR IGNORE INTO forum_unlocks (token, forum_id) VALUES (?, ?)");
    insert.bind(1, token);
    insert.bind(2, forumID);
    insert.exec();
}

std::int64_t newestPost(SampleCall& call)
{
    // coalesce gives 0 when there are no posts, so a days cutoff becomes negative and filters
    // nothing out.
    SQLite::Statement query(call.database().connection(), "SELECT coalesce(max(posted), 0) FROM posts");
    query.executeStep();
    return query.getColumn(0).getInt64();
}

bool threadIsNew(SampleCall& call, std::int64_t threadID)
{
    const SampleUser* user = call.user();
    // Guests never see a thread as new.
    if (!user) {
        return false;
    }
    SQLite::Statement query(call.database().connection(), "SELECT 1 FROM thread_reads WHERE user_id = ? AND thread_id = ?");
    query.bind(1, user->id);
    query.bind(2, threadID);
    // A thread counts as new for as long as the member has no read row for it.
    return !query.executeStep();
}

// One thread (or, with a post, one post) as a list record.
kit::Value threadRecord(SampleCall& call, std::int64_t threadID, std::optional<std::int64_t> postID, bool withForumTitle)
{
    auto& db = call.database().connection();
    // Column 4 counts all of the thread's posts, and column 5 asks whether any post the visitor
    // may see carries an attachment. Column 6 is the forum id, used for announcements.
    SQLite::Statement thread(db, "SELECT t.title, t.prefix, f.name, t.announcement,"
                                 " (SELECT count(*) FROM posts p WHERE p.thread_id = t.id),"
                                 " EXISTS (SELECT 1 FROM attachments a JOIN posts p ON p.id = a.post_id WHERE p.thread_id = t.id"
            + ForumListCommands::hideDeletedPosts(call, "p.id") + "),"
            " t.forum_id"
            " FROM threads t JOIN forums f ON f.id = t.forum_id WHERE t.id = ?");
    thread.bind(1, threadID);
    kit::Value record = kit::Value::object();
    // An unknown thread id yields an empty object.
    if (!thread.executeStep()) {
        return record;
    }
    // Previews are on unless preview is "0". A previewtype of "1" shows the first post instead of
    // the latest.
    const bool previews = call.field("preview") != "0";
    const bool firstPost = call.field("previewtype") == "1";
    // The post shown: the one found, else the thread's first or last that
    // the visitor may read.
    std::string order = firstPost ? "ASC" : "DESC";
    std::string sql = "SELECT p.id, p.posted, p.html, u.username, coalesce(u.avatar, '') FROM posts p JOIN users u ON u.id = p.poster_id";
    // A given post id is fetched directly, without the deleted-post filter. In this file such ids
    // come from search hits that have already passed hitVisible.
    if (postID) {
        sql += " WHERE p.id = ?";
    } else {
        // Ties in post time are broken by id in the same direction, so the same post is always
        // chosen.
        sql += " WHERE p.thread_id = ?" + ForumListCommands::hideDeletedPosts(call, "p.id") + " ORDER BY p.posted " + order + ", p.id "
            + order + " LIMIT 1";
    }
    SQLite::Statement post(db, sql);
    // Either way the statement has one placeholder, filled with the post id or else the thread id.
    post.bind(1, postID.value_or(threadID));

    record.set("thread_title", thread.getColumn(0).getString());
    if (!thread.getColumn(1).isNull()) {
        record.set("prefix", thread.getColumn(1).getString());
    }
    if (withForumTitle) {
        record.set("forum_title", thread.getColumn(2).getString());
    }
    // An announcement is opened by its forum's id, as plug-ins list it,
    // and named by its own.
    if (thread.getColumn(3).getInt() != 0) {
        record.set("thread_id", std::to_string(thread.getColumn(6).getInt64()));
        record.set("announcement", 1);
        record.set("announcement_id", threadID);
    } else {
        record.set("thread_id", std::to_string(threadID));
    }
    // total_posts counts replies: a thread with 1 post reports 0, and one with 4 reports 3. The
    // max keeps a thread without posts at 0 rather than -1.
    record.set("total_posts", std::max(0, thread.getColumn(4).getInt() - 1));
    record.set("attach", thread.getColumn(5).getInt() != 0);
    record.set("poll", PollCommands::hasPoll(call.database(), threadID));
    record.set("new_posts", threadIsNew(call, threadID) ? 1 : 0);
    VoteCommands::listFacts(call, threadID, record);
    // When there is no visible post, the poster, time and preview are still sent, as empty or null
    // values.
    if (post.executeStep()) {
        record.set("post_username", post.getColumn(3).getString());
        record.set("post_lastposttime", SampleText::timeText(post.getColumn(1).getInt64()));
        record.set("thread_preview", previews ? kit::Value(SampleText::plainText(post.getColumn(2).getString())) : kit::Value::null());
        if (const std::string avatar = post.getColumn(4).getString(); !avatar.empty()) {
            record.set("avatarurl", call.forumURL() + "/images/" + avatar + ".png");
        }
        // Only a post hit from a search tells the client to open at that post.
        if (postID) {
            record.set("post_id", std::to_string(*postID));
            record.set("jump_to_post", 1);
        }
    } else {
        record.set("post_username", "");
        record.set("post_lastposttime", "");
        record.set("thread_preview", kit::Value::null());
    }
    return record;
}

// Lists the forums whose parent is parentID, in position order. Parent 0 is the board's top level,
// which the index uses.
kit::Value forumRecords(SampleCall& call, std::int64_t parentID, bool withSections)
{
    auto& db = call.database().connection();
    SQLite::Statement query(db, "SELECT f.id, f.name, f.icon, f.link, f.section_title FROM forums f"
                                " WHERE f.parent_id = ? ORDER BY f.position, f.id");
    query.bind(1, parentID);
    kit::Value forums = kit::Value::array();
    const SampleUser* user = call.user();
    while (query.executeStep()) {
        const std::int64_t id = query.getColumn(0).getInt64();
        kit::Value record = kit::Value::object();
        record.set("id", std::to_string(id));
        record.set("name", query.getColumn(1).getString());
        // Optional columns are sent only when present: the icon gets ".png" appended, and the link
        // and section title are sent as stored.
        if (!query.getColumn(2).isNull()) {
            record.set("icon", query.getColumn(2).getString() + ".png");
        }
        if (!query.getColumn(3).isNull()) {
            record.set("link", query.getColumn(3).getString());
        }
        if (withSections && !query.getColumn(4).isNull()) {
            record.set("section_title", query.getColumn(4).getString());
        }
        // New for a member when a thread here or in a sub-forum that they
        // may read is unread.
        bool fresh = false;
        // Only members see anything as new, and link forums never are. The check covers the forum
        // itself and its direct children, skips forums with a password, and hides deleted threads
        // from non-moderators.
        if (user && query.getColumn(3).isNull()) {
            SQLite::Statement unread(db, "SELECT 1 FROM threads t JOIN forums f ON f.id = t.forum_id"
                                         " WHERE (f.id = ? OR f.parent_id = ?) AND f.password IS NULL"
                                         " AND NOT EXISTS (SELECT 1 FROM thread_reads r WHERE r.user_id = ? AND r.thread_id = t.id)"
                    + ForumListCommands::hideDeletedThreads(call, "t.id"));
            unread.bind(1, id);
            unread.bind(2, id);
            unread.bind(3, user->id);
            fresh = unread.executeStep();
        }
        record.set("new", fresh);
        forums.push(std::move(record));
    }
    return forums;
}

// Ids of a forum's threads that match the kind fragment, ordered by newest visible post and then
// by higher id. kind is joined into the SQL text as it stands, so callers pass fixed fragments.
// With paging, LIMIT and OFFSET fill places 2 and 3: page 3 at 10 per page gives offset 20.
std::vector<std::int64_t> threadIDs(SampleCall& call, std::int64_t forumID, const char* kind, std::optional<Paging> paging)
{
    std::string sql = "SELECT t.id FROM threads t WHERE t.forum_id = ? AND ";
    sql += kind;
    sql += ForumListCommands::hideDeletedThreads(call, "t.id");
    sql += " ORDER BY (SELECT max(p.posted) FROM posts p WHERE p.thread_id = t.id" + ForumListCommands::hideDeletedPosts(call, "p.id")
        + ") DESC, t.id DESC";
    if (paging) {
        sql += " LIMIT ? OFFSET ?";
    }
    SQLite::Statement query(call.database().connection(), sql);
    query.bind(1, forumID);
    if (paging) {
        query.bind(2, paging->perPage);
        query.bind(3, static_cast<std::int64_t>(paging->page - 1) * paging->perPage);
    }
    std::vector<std::int64_t> ids;
    while (query.executeStep()) {
        ids.push_back(query.getColumn(0).getInt64());
    }
    return ids;
}

// ---- Searches -----------------------------------------------------------------

struct Hit {
    // One search result: the thread, and the post as well when the search lists posts.
    std::int64_t thread = 0;
    std::optional<std::int64_t> post;
};

// Empty words or user name and unset ids mean no filter of that kind. Days 0 means no age limit.
struct Criteria {
    std::string words;
    bool titleOnly = false;
    std::optional<std::int64_t> userID;
    std::string userName;
    bool exactName = false;
    bool starterOnly = false;
    std::optional<std::int64_t> forumID;
    std::int64_t days = 0;
    bool unreadOnly = false;
    bool posts = false;
    std::string sortBy = "lastpost";
    bool ascending = false;
};

// "%text%" for LIKE ... ESCAPE '\', so the text's own % and _ match only themselves.
std::string containing(const std::string& text)
{
    // For example, "50%_off" becomes "%50\%\_off%".
    std::string out = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "%";
}

// A result the visitor may see: the thread readable to them, and a found
// post too.
bool hitVisible(SampleCall& call, const Hit& hit)
{
    // A post hit must pass postReadable, which checks its thread as well. A thread hit only needs
    // threadReadable.
    return hit.post ? ForumListCommands::postReadable(call, *hit.post) : ForumListCommands::threadReadable(call, hit.thread);
}

std::vector<Hit> runSearch(SampleCall& call, const Criteria& c)
{
    // The statement is made of fixed pieces; every value the client sent is bound.
    std::string from = c.posts ? "FROM posts p JOIN threads t ON t.id = p.thread_id JOIN forums f ON f.id = t.forum_id"
                               : "FROM threads t JOIN forums f ON f.id = t.forum_id";
    // Link forums hold no threads, so every search leaves them out.
    std::string where = " WHERE f.link IS NULL";
    // Values wait here in the same order as their ? in where, and text chooses whether s or n is
    // bound.
    struct Bind {
        bool text;
        std::string s;
        std::int64_t n;
    };
    std::vector<Bind> binds;
    if (!c.words.empty()) {
        const std::string like = containing(c.words);
        // Title-only searches match the thread title alone. Post mode matches each post's html
        // too. Otherwise a thread matches when its title or any of its visible posts does.
        if (c.titleOnly) {
            where += " AND t.title LIKE ? ESCAPE '\\'";
            binds.push_back({ true, like, 0 });
        } else if (c.posts) {
            where += " AND (t.title LIKE ? ESCAPE '\\' OR p.html LIKE ? ESCAPE '\\')";
            binds.push_back({ true, like, 0 });
            binds.push_back({ true, like, 0 });
        } else {
            // Deleted posts' words find nothing but for moderators.
            where += " AND (t.title LIKE ? ESCAPE '\\' OR EXISTS (SELECT 1 FROM posts q WHERE q.thread_id = t.id AND q.html LIKE ? ESCAPE '\\'"
                + ForumListCommands::hideDeletedPosts(call, "q.id") + "))";
            binds.push_back({ true, like, 0 });
            binds.push_back({ true, like, 0 });
        }
    }
    if (c.userID || !c.userName.empty()) {
        // A user id takes precedence over a name. A name matches either exactly or as a substring.
        std::string who = c.userID ? "u.id = ?" : (c.exactName ? "u.username = ?" : "u.username LIKE ? ESCAPE '\\'");
        Bind value = c.userID ? Bind { false, {}, *c.userID } : Bind { true, c.exactName ? c.userName : containing(c.userName), 0 };
        // The user filter applies to the thread's starter, to the listed post's poster, or to
        // anyone who posted in the thread.
        if (c.starterOnly) {
            where += " AND EXISTS (SELECT 1 FROM users u WHERE u.id = t.poster_id AND " + who + ")";
        } else if (c.posts) {
            where += " AND EXISTS (SELECT 1 FROM users u WHERE u.id = p.poster_id AND " + who + ")";
        } else {
            where += " AND EXISTS (SELECT 1 FROM posts q JOIN users u ON u.id = q.poster_id WHERE q.thread_id = t.id AND " + who + ")";
        }
        binds.push_back(std::move(value));
    }
    if (c.forumID) {
        where += " AND (f.id = ? OR f.parent_id = ?)";
        binds.push_back({ false, {}, *c.forumID });
        binds.push_back({ false, {}, *c.forumID });
    }
    if (c.days > 0) {
        // Days are counted back from the newest post, so the sample's lists
        // never run dry as time passes.
        where += c.posts ? std::string(" AND p.posted >= ?")
                         : " AND (SELECT max(q.posted) FROM posts q WHERE q.thread_id = t.id"
                + ForumListCommands::hideDeletedPosts(call, "q.id") + ") >= ?";
        // For example, with the newest post at 1,000,000 and days 2, the cutoff is 1,000,000 −
        // 172,800 = 827,200.
        binds.push_back({ false, {}, newestPost(call) - c.days * kDay });
    }
    if (c.unreadOnly) {
        where += " AND NOT EXISTS (SELECT 1 FROM thread_reads r WHERE r.user_id = ? AND r.thread_id = t.id)";
        // Among the commands shown, only searchGetNew sets unreadOnly, and only for a member.
        binds.push_back({ false, {}, call.user() ? call.user()->id : 0 });
    }

    std::string key;
    // In post mode only title and post time can sort, and any other sortby falls back to post
    // time. For threads, any unrecognised value, including the default "lastpost", sorts by the
    // latest visible post.
    if (c.posts) {
        key = c.sortBy == "title" || c.sortBy == "topictitle" ? "t.title" : "p.posted";
    } else if (c.sortBy == "title" || c.sortBy == "topictitle") {
        key = "t.title";
    } else if (c.sortBy == "replycount") {
        key = "(SELECT count(*) FROM posts q WHERE q.thread_id = t.id)";
    } else if (c.sortBy == "views") {
        key = "t.views";
    } else if (c.sortBy == "threadstart") {
        key = "(SELECT min(q.posted) FROM posts q WHERE q.thread_id = t.id)";
    } else {
        key = "(SELECT max(q.posted) FROM posts q WHERE q.thread_id = t.id" + ForumListCommands::hideDeletedPosts(call, "q.id") + ")";
    }
    const std::string direction = c.ascending ? " ASC" : " DESC";
    // The second key, the post or thread id in the same direction, keeps equal sort values in a
    // fixed order, so stored positions and pages stay stable.
    std::string sql = std::string("SELECT t.id, ") + (c.posts ? "p.id" : "NULL") + " " + from + where
        + " ORDER BY " + key + direction + ", " + (c.posts ? "p.id" : "t.id") + direction;

    SQLite::Statement query(call.database().connection(), sql);
    // Placeholders are filled in the order binds was built, which matches their order in where.
    int index = 1;
    for (const auto& bind : binds) {
        if (bind.text) {
            query.bind(index++, bind.s);
        } else {
            query.bind(index++, bind.n);
        }
    }
    std::vector<Hit> hits;
    while (query.executeStep()) {
        Hit hit { query.getColumn(0).getInt64(), std::nullopt };
        if (c.posts) {
            hit.post = query.getColumn(1).getInt64();
        }
        // Hits the visitor may not read are dropped after the query, so the total counts only
        // visible hits.
        if (hitVisible(call, hit)) {
            hits.push_back(hit);
        }
    }
    return hits;
}

kit::Value pageOf(SampleCall& call, const std::vector<Hit>& hits, Paging paging)
{
    kit::Value threads = kit::Value::array();
    // For example, page 2 at 10 per page starts at index 10 and stops before 20 or at the end of
    // hits. A page past the end is empty.
    const std::size_t start = static_cast<std::size_t>(paging.page - 1) * static_cast<std::size_t>(paging.perPage);
    for (std::size_t i = start; i < hits.size() && i < start + static_cast<std::size_t>(paging.perPage); ++i) {
        threads.push(threadRecord(call, hits[i].thread, hits[i].post, true));
    }
    return threads;
}

// A guest's searches belong to the token of their search cookie: the one
// this forum gave them, else a new one.
std::string guestSearcher(SampleCall& call)
{
    // A cookie token is kept only while some stored guest search still carries it. Once all its
    // searches have expired, a new token and cookie are issued.
    std::string token = call.cookie(kSearcherCookie);
    if (!token.empty()) {
        SQLite::Statement known(call.database().connection(), "SELECT 1 FROM searches WHERE user_id = 0 AND guest_token = ?");
        known.bind(1, token);
        if (known.executeStep()) {
            return token;
        }
    }
    token = SampleSessions::randomToken();
    call.setCookie(std::string(kSearcherCookie) + "=" + token + "; Path=" + call.site().path + "; HttpOnly");
    return token;
}

// Whether the search is the visitor's own.
bool ownSearch(SampleCall& call, std::int64_t userID, const std::string& guestToken)
{
    // A member owns the searches made under their id. A guest owns only guest searches, with user
    // id 0, whose token equals their cookie, and an empty token owns nothing.
    if (const SampleUser* user = call.user()) {
        return userID == user->id;
    }
    return userID == 0 && !guestToken.empty() && guestToken == call.cookie(kSearcherCookie);
}

// Searches expire after a while, and each searcher keeps only their latest.
void dropOldSearches(SampleCall& call, std::int64_t now, std::int64_t userID, const std::string& guestToken)
{
    auto& db = call.database().connection();
    // Expired searches of every searcher are removed first.
    SQLite::Statement expired(db, "DELETE FROM searches WHERE created < ?");
    expired.bind(1, now - kSearchLifetime);
    expired.exec();
    SQLite::Statement surplus(db,
        "DELETE FROM searches WHERE id IN (SELECT id FROM searches WHERE user_id = ? AND coalesce(guest_token, '') = ?"
        " ORDER BY id DESC LIMIT -1 OFFSET ?)");
    surplus.bind(1, userID);
    surplus.bind(2, guestToken);
    surplus.bind(3, kSearchesKept - 1);
    surplus.exec();
}

// The first page of a new search; the search is kept for its further pages
// unless the platform pages by criteria.
SampleReply answerSearch(SampleCall& call, const std::vector<Hit>& hits)
{
    const Paging paging = pagingOf(call);
    kit::Value data = kit::Value::object();
    // When a criteria-paged search finds nothing, those platforms get one record with a null error
    // instead of an empty list.
    if (hits.empty() && pagesByCriteria(call)) {
        kit::Value none = kit::Value::object();
        none.set("error", kit::Value::null());
        data.set("threads", kit::Array { none });
    } else {
        data.set("threads", pageOf(call, hits, paging));
    }
    // The total counts every visible hit, not just this page.
    data.set("total_threads", static_cast<std::int64_t>(hits.size()));
    if (!pagesByCriteria(call)) {
        auto& db = call.database().connection();
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        const SampleUser* user = call.user();
        // Only guests need a searcher token, and getting one may set a cookie. Members are keyed
        // by their id.
        const std::string guest = user ? std::string() : guestSearcher(call);
        dropOldSearches(call, now, user ? user->id : 0, guest);
        SQLite::Statement insert(db, "INSERT INTO searches (user_id, guest_token, created) VALUES (?, ?, ?)");
        insert.bind(1, user ? user->id : 0);
        // For a member the guest_token placeholder stays unbound, so SQLite stores NULL there.
        if (!user) {
            insert.bind(2, guest);
        }
        insert.bind(3, now);
        insert.exec();
        const std::int64_t searchID = db.getLastInsertRowid();
        // Position i keeps the search's order for later pages. For thread hits post_id stays
        // unbound and is stored as NULL.
        for (std::size_t i = 0; i < hits.size(); ++i) {
            SQLite::Statement row(db, "INSERT INTO search_results (search_id, position, thread_id, post_id) VALUES (?, ?, ?, ?)");
            row.bind(1, searchID);
            row.bind(2, static_cast<std::int64_t>(i));
            row.bind(3, hits[i].thread);
            if (hits[i].post) {
                row.bind(4, *hits[i].post);
            }
            row.exec();
        }
        data.set("searchid", std::to_string(searchID));
    }
    return SampleReply::success(std::move(data));
}

Criteria searchCriteria(SampleCall& call)
{
    Criteria c;
    c.words = call.field("query");
    c.titleOnly = call.field("titleonly") == "1";
    c.userName = call.field("searchuser");
    c.exactName = call.field("exactname") == "1";
    c.starterOnly = call.field("starteronly") == "1";
    c.forumID = call.integer("forumid");
    c.posts = call.field("showposts") == "1";
    if (call.has("sortby")) {
        c.sortBy = call.field("sortby");
    }
    c.ascending = call.field("sortorder") == "ascending";
    const std::string date = call.field("searchdate");
    // "lastvisit" counts as one day. Any other value is read as a number of days, and negative or
    // unreadable values become 0, which means no age limit.
    c.days = date == "lastvisit" ? 1 : std::max<std::int64_t>(0, SampleCall::parseInteger(date).value_or(0));
    return c;
}

}

kit::Value ForumListCommands::listRecord(SampleCall& call, std::int64_t threadID, bool withForumTitle)
{
    return threadRecord(call, threadID, std::nullopt, withForumTitle);
}

bool ForumListCommands::readable(SampleCall& call, std::int64_t forumID)
{
    // An unknown forum is unreadable. A forum without a password is readable by everyone;
    // otherwise only an unlock makes it readable.
    SQLite::Statement query(call.database().connection(), "SELECT password IS NOT NULL FROM forums WHERE id = ?");
    query.bind(1, forumID);
    if (!query.executeStep()) {
        return false;
    }
    return query.getColumn(0).getInt() == 0 || unlocked(call, forumID);
}

bool ForumListCommands::threadReadable(SampleCall& call, std::int64_t threadID)
{
    SQLite::Statement query(call.database().connection(),
        "SELECT t.forum_id, EXISTS (SELECT 1 FROM deleted_threads d WHERE d.thread_id = t.id) FROM threads t WHERE t.id = ?");
    query.bind(1, threadID);
    if (!query.executeStep() || !readable(call, query.getColumn(0).getInt64())) {
        return false;
    }
    // A deleted thread is readable only by moderators.
    return query.getColumn(1).getInt() == 0 || seesDeleted(call);
}

bool ForumListCommands::postReadable(SampleCall& call, std::int64_t postID)
{
    SQLite::Statement query(call.database().connection(),
        "SELECT p.thread_id, EXISTS (SELECT 1 FROM deleted_posts d WHERE d.post_id = p.id) FROM posts p WHERE p.id = ?");
    query.bind(1, postID);
    if (!query.executeStep() || !threadReadable(call, query.getColumn(0).getInt64())) {
        return false;
    }
    // A deleted post is readable only by moderators, and only inside a readable thread.
    return query.getColumn(1).getInt() == 0 || seesDeleted(call);
}

bool ForumListCommands::seesDeleted(SampleCall& call)
{
    return seesDeleted(call.database(), call.user());
}

bool ForumListCommands::seesDeleted(SampleDatabase& database, const SampleUser* user)
{
    // Guests never see deleted threads or posts.
    return user && ModerationCommands::isModerator(database, user->id);
}

std::string ForumListCommands::hideDeletedThreads(SampleCall& call, std::string_view threadColumn)
{
    // Returns a fragment to append to a WHERE clause: empty for moderators, and otherwise a clause
    // that excludes threads listed in deleted_threads. The column name is joined in as it stands.
    if (seesDeleted(call)) {
        return {};
    }
    return " AND NOT EXISTS (SELECT 1 FROM deleted_threads dt WHERE dt.thread_id = " + std::string(threadColumn) + ")";
}

std::string ForumListCommands::hideDeletedPosts(SampleCall& call, std::string_view postColumn)
{
    if (seesDeleted(call)) {
        return {};
    }
    return " AND NOT EXISTS (SELECT 1 FROM deleted_posts dp WHERE dp.post_id = " + std::string(postColumn) + ")";
}

std::optional<SampleReply> ForumListCommands::passwordGate(SampleCall& call, std::int64_t forumID)
{
    SQLite::Statement forum(call.database().connection(), "SELECT password FROM forums WHERE id = ?");
    forum.bind(1, forumID);
    // There is no gate when the forum is unknown, has no password, or is already unlocked by the
    // visitor's token.
    if (!forum.executeStep() || forum.getColumn(0).isNull() || unlocked(call, forumID)) {
        return std::nullopt;
    }
    // A right password unlocks the forum for this visitor from now on.
    if (!call.has("password") || call.field("password") != forum.getColumn(0).getString()) {
        // A missing or wrong password returns the refusal with code 54.
        return SampleReply::failure("This forum is protected by a password.").set("code", 54);
    }
    unlock(call, forumID);
    return std::nullopt;
}

bool ForumListCommands::canRead(SampleCall& call, std::int64_t forumID)
{
    return readable(call, forumID);
}

void ForumListCommands::install(SampleForum& forum)
{
    forum.registerCommand("get_forum", &ForumListCommands::getForum);
    forum.registerCommand("search", &ForumListCommands::search);
    forum.registerCommand("search_getnew", &ForumListCommands::searchGetNew);
    forum.registerCommand("search_finduser", &ForumListCommands::searchFindUser);
    forum.registerCommand("search_searchid", &ForumListCommands::searchSearchID);
}

SampleReply ForumListCommands::getForum(SampleCall& call)
{
    const bool index = call.field("index") == "1";
    const auto forumID = call.integer("forumid");
    if (!index && !forumID) {
        return SampleReply::failure("No forum was named.");
    }
    kit::Value data = kit::Value::object();
    const SampleUser* user = call.user();
    // The index shows the top-level forums with their section titles and no threads.
    if (index) {
        data.set("forums", forumRecords(call, 0, true));
        data.set("threads", kit::Value::array());
        data.set("total_threads", 0);
        data.set("canpost", false);
        return SampleReply::success(std::move(data));
    }

    SQLite::Statement forum(call.database().connection(), "SELECT link, password FROM forums WHERE id = ?");
    forum.bind(1, *forumID);
    if (!forum.executeStep()) {
        return SampleReply::failure("That forum does not exist.");
    }
    if (!forum.getColumn(0).isNull()) {
        return SampleReply::failure("That forum is a link to another site.");
    }
    if (auto refused = passwordGate(call, *forumID)) {
        return *refused;
    }

    const Paging paging = pagingOf(call);
    kit::Value threads = kit::Value::array();
    // Only normal threads are paged. Stickies and announcements are sent in full with every page.
    for (auto id : threadIDs(call, *forumID, "t.sticky = 0 AND t.announcement = 0", paging)) {
        threads.push(threadRecord(call, id, std::nullopt, false));
    }
    kit::Value stickies = kit::Value::array();
    for (auto id : threadIDs(call, *forumID, "t.sticky <> 0", std::nullopt)) {
        stickies.push(threadRecord(call, id, std::nullopt, false));
    }
    kit::Value announcements = kit::Value::array();
    for (auto id : threadIDs(call, *forumID, "t.announcement <> 0", std::nullopt)) {
        announcements.push(threadRecord(call, id, std::nullopt, false));
    }
    data.set("forums", forumRecords(call, *forumID, false));
    data.set("threads", std::move(threads));
    data.set("threads_sticky", std::move(stickies));
    data.set("announcements", std::move(announcements));
    // The total runs the normal-thread query again without paging, so it counts every normal
    // thread the visitor may see.
    data.set("total_threads", static_cast<std::int64_t>(threadIDs(call, *forumID, "t.sticky = 0 AND t.announcement = 0", std::nullopt).size()));
    data.set("canpost", user != nullptr);
    data.set("canattach", user != nullptr);
    ForumActionCommands::addPostingRules(call, *forumID, data);
    return SampleReply::success(std::move(data));
}

SampleReply ForumListCommands::search(SampleCall& call)
{
    Criteria c = searchCriteria(call);
    // phpBB's "Current" list: the threads of the last days.
    if (call.field("search_id") == "current") {
        // The current list drops every other criterion and keeps only days, at least 1.
        c = Criteria {};
        c.days = std::max<std::int64_t>(1, call.integer("days").value_or(1));
    } else if (c.words.empty() && c.userName.empty()) {
        return SampleReply::failure("You must enter some keywords or a valid user name to search on.");
    }
    return answerSearch(call, runSearch(call, c));
}

SampleReply ForumListCommands::searchGetNew(SampleCall& call)
{
    Criteria c;
    // getnew lists unread threads for a member. A guest, or any other value of do, gets the
    // threads active in the last days, at least one.
    if (call.field("do") == "getnew" && call.user()) {
        c.unreadOnly = true;
    } else {
        c.days = std::max<std::int64_t>(1, call.integer("days").value_or(1));
    }
    return answerSearch(call, runSearch(call, c));
}

SampleReply ForumListCommands::searchFindUser(SampleCall& call)
{
    Criteria c = searchCriteria(call);
    // An explicit userid overrides searchuser. Without one, the member's own posts are listed, and
    // a guest is refused.
    c.userID = call.integer("userid");
    if (!c.userID) {
        if (!call.user()) {
            return SampleReply::failure("You must be logged in to list your own posts.");
        }
        c.userID = call.user()->id;
    }
    return answerSearch(call, runSearch(call, c));
}

SampleReply ForumListCommands::searchSearchID(SampleCall& call)
{
    // Platforms that page by criteria never store searches, so there is nothing to look up.
    if (pagesByCriteria(call)) {
        return SampleReply::failure("Unknown command: search_searchid");
    }
    const auto searchID = call.integer("searchid");
    if (!searchID) {
        return SampleReply::failure("No search was named.");
    }
    auto& db = call.database().connection();
    SQLite::Statement owner(db, "SELECT user_id, coalesce(guest_token, ''), created FROM searches WHERE id = ?");
    owner.bind(1, *searchID);
    // A search belongs to whoever made it, for a while.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // An unknown search, someone else's search and an expired search all get the same expired
    // message.
    if (!owner.executeStep() || !ownSearch(call, owner.getColumn(0).getInt64(), owner.getColumn(1).getString())
        || owner.getColumn(2).getInt64() < now - kSearchLifetime) {
        return SampleReply::failure("That search has expired. Please search again.");
    }
    // What the visitor may see may have changed since: a thread deleted, or
    // a forum they no longer hold the password of.
    std::vector<Hit> hits;
    SQLite::Statement rows(db, "SELECT thread_id, post_id FROM search_results WHERE search_id = ? ORDER BY position");
    rows.bind(1, *searchID);
    while (rows.executeStep()) {
        Hit hit { rows.getColumn(0).getInt64(), std::nullopt };
        if (!rows.getColumn(1).isNull()) {
            hit.post = rows.getColumn(1).getInt64();
        }
        if (hitVisible(call, hit)) {
            hits.push_back(hit);
        }
    }
    kit::Value data = kit::Value::object();
    // Paging applies to the hits that are still visible, so pages and the total can shrink
    // compared with the first answer.
    data.set("threads", pageOf(call, hits, pagingOf(call)));
    data.set("total_threads", static_cast<std::int64_t>(hits.size()));
    data.set("searchid", std::to_string(*searchID));
    return SampleReply::success(std::move(data));
}

}
