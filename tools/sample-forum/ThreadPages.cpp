/*
 * Serves the HTML pages that thread and announcement links open, with one handler per address
 * pattern registered on the forum. Each handler turns its address into a thread id (from a query
 * parameter, a post id, a path capture or an IP.Board query key) and passes it to threadPage.
 * threadPage checks that the thread exists, is not deleted and is not in a forum with a password,
 * then renders its posts through postsHTML. The announcement page instead shows the first post of
 * each announcement thread of a forum. document wraps every page, and failures become 404 or 403
 * pages.
 */
#include "ThreadPages.h"

#include "SampleAssets.h"
#include "SampleCall.h"
#include "SampleForum.h"
#include "SampleText.h"

#include <SQLiteCpp/Statement.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sample {

namespace {

    // The thread a page's address names, by thread or by one of its posts.
    std::optional<std::int64_t> threadOf(SampleCall& call)
    {
        const auto& request = call.request();
        // The first of "t", "tid" and "aid" that is present decides, even when its value does not
        // parse as an integer; "p" is read only when none of them is present.
        for (const char* key : { "t", "tid", "aid" }) {
            if (request.has_param(key))
                return SampleCall::parseInteger(request.get_param_value(key));
        }
        // A post id stands for the thread that holds it. A missing or unparsable "p", or an
        // unknown post, gives no thread, which threadPage turns into a 404.
        const auto post = SampleCall::parseInteger(request.get_param_value("p"));
        if (!post)
            return std::nullopt;
        SQLite::Statement query(call.database().connection(), "SELECT thread_id FROM posts WHERE id = ?");
        query.bind(1, *post);
        if (!query.executeStep())
            return std::nullopt;
        return query.getColumn(0).getInt64();
    }

    std::string document(const std::string& title, const std::string& body)
    {
        // The escaped title goes into both the title element and the heading, but body is inserted
        // as given, so callers pass HTML that is already escaped.
        const std::string escaped = SampleAssets::escapeHTML(title);
        return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escaped + "</title></head>\n<body><h1>"
            + escaped + "</h1>\n" + body + "</body></html>\n";
    }

    void notFound(httplib::Response& response)
    {
        response.status = 404;
        response.set_content(document("Thread not found", "<p>No thread of this forum has that address.</p>\n"), "text/html; charset=utf-8");
    }

    void protectedForum(httplib::Response& response)
    {
        response.status = 403;
        response.set_content(document("Protected forum", "<p>This forum is protected by a password.</p>\n"), "text/html; charset=utf-8");
    }

    // A thread's posts that a guest sees, oldest first; only the first
    // for an announcement.
    std::string postsHTML(SampleCall& call, std::int64_t threadID, bool firstOnly)
    {
        std::string body;
        // Deleted posts are skipped. Ordering by post time and then by id keeps posts with equal
        // stamps in a stable order.
        SQLite::Statement posts(call.database().connection(),
            "SELECT posts.id, users.username, posts.posted, posts.html FROM posts JOIN users ON users.id = posts.poster_id"
            " WHERE posts.thread_id = ? AND NOT EXISTS (SELECT 1 FROM deleted_posts d WHERE d.post_id = posts.id)"
            " ORDER BY posts.posted, posts.id");
        posts.bind(1, threadID);
        while (posts.executeStep()) {
            const std::string postID = std::to_string(posts.getColumn(0).getInt64());
            // Stored posts are HTML already; names and stamps are text.
            body += "<div class=\"post\" id=\"post" + postID + "\"><p><b>" + SampleAssets::escapeHTML(posts.getColumn(1).getString())
                + "</b> " + SampleAssets::escapeHTML(SampleText::timeText(posts.getColumn(2).getInt64())) + "</p>\n<div>"
                + call.shownHTML(posts.getColumn(3).getString()) + "</div></div>\n";
            // With firstOnly the loop stops after one row, which by the ordering is the oldest
            // post that is not deleted.
            if (firstOnly)
                break;
        }
        return body;
    }

    // The page is a guest's view: deleted threads and posts are left out,
    // and a protected forum keeps its threads closed.
    void threadPage(SampleCall& call, httplib::Response& response, std::optional<std::int64_t> id)
    {
        if (!id)
            return notFound(response);
        // The join also tells, as 0 or 1, whether the thread's forum has a password, so one query
        // settles both the 404 case and the 403 case.
        SQLite::Statement thread(call.database().connection(),
            "SELECT t.title, f.password IS NOT NULL FROM threads t JOIN forums f ON f.id = t.forum_id"
            " WHERE t.id = ? AND NOT EXISTS (SELECT 1 FROM deleted_threads d WHERE d.thread_id = t.id)");
        thread.bind(1, *id);
        if (!thread.executeStep())
            return notFound(response);
        // A thread of a protected forum always gets a 403 here, because this page takes no
        // password.
        if (thread.getColumn(1).getInt() != 0)
            return protectedForum(response);
        response.set_content(document(thread.getColumn(0).getString(), postsHTML(call, *id, false)), "text/html; charset=utf-8");
    }

    void servePage(SampleCall& call, httplib::Response& response)
    {
        threadPage(call, response, threadOf(call));
    }

    // XenForo's and vBulletin 5's own address: "threads/N/".
    void serveThreadPath(SampleCall& call, httplib::Response& response)
    {
        const auto& matches = call.request().matches;
        // matches[1] is the digits captured by "/threads/([0-9]+)/?". Without a capture there is
        // no thread, and the page is a 404.
        threadPage(call, response, matches.size() > 1 ? SampleCall::parseInteger(matches[1].str()) : std::nullopt);
    }

    // IP.Board's "index.php?/topic/N-title/...", a post's link included.
    void serveTopic(SampleCall& call, httplib::Response& response)
    {
        constexpr std::string_view topic = "/topic/";
        // The route arrives as a parameter key, such as "/topic/42-title/". Here rest is
        // "42-title/", and the cut at the first '-' or '/' leaves "42"; when neither character
        // appears, all of rest is parsed. Only the first matching key is used.
        for (const auto& [key, value] : call.request().params) {
            if (!key.starts_with(topic))
                continue;
            const std::string rest = key.substr(topic.size());
            return threadPage(call, response, SampleCall::parseInteger(rest.substr(0, rest.find_first_of("-/"))));
        }
        notFound(response);
    }

    // vBulletin's "announcement.php?f=N": the forum's announcements, each
    // its first post.
    void serveAnnouncements(SampleCall& call, httplib::Response& response)
    {
        const auto forumID = SampleCall::parseInteger(call.request().get_param_value("f"));
        auto& db = call.database().connection();
        SQLite::Statement forum(db, "SELECT password IS NOT NULL FROM forums WHERE id = ?");
        // The bind runs before forumID is checked, so it binds 0 in that case. The || then stops
        // before the query steps.
        forum.bind(1, forumID.value_or(0));
        if (!forumID || !forum.executeStep())
            return notFound(response);
        if (forum.getColumn(0).getInt() != 0)
            return protectedForum(response);
        SQLite::Statement threads(db,
            "SELECT t.id, t.title FROM threads t WHERE t.forum_id = ? AND t.announcement <> 0"
            " AND NOT EXISTS (SELECT 1 FROM deleted_threads d WHERE d.thread_id = t.id) ORDER BY t.id DESC");
        threads.bind(1, *forumID);
        std::vector<std::string> titles;
        std::string body;
        while (threads.executeStep()) {
            titles.push_back(threads.getColumn(1).getString());
            body += "<h2>" + SampleAssets::escapeHTML(titles.back()) + "</h2>\n" + postsHTML(call, threads.getColumn(0).getInt64(), true);
        }
        // A forum with no announcements that are not deleted gets a 404, the same as an unknown
        // forum.
        if (titles.empty())
            return notFound(response);
        // A single announcement gives the page its own title, and two or more share the title
        // "Announcements".
        response.set_content(document(titles.size() == 1 ? titles.front() : std::string("Announcements"), body), "text/html; charset=utf-8");
    }

}

void ThreadPages::install(SampleForum& forum)
{
    forum.serveForumFile("/showthread.php", &servePage);
    forum.serveForumFile("/viewtopic.php", &servePage);
    // This address reaches a thread through threadOf's "aid" key, so it shares servePage with the
    // two thread addresses.
    forum.serveForumFile("/announcements.php", &servePage);
    forum.serveForumFile("/threads/([0-9]+)/?", &serveThreadPath);
    forum.serveForumFile("/index.php", &serveTopic);
    forum.serveForumFile("/announcement.php", &serveAnnouncements);
}

}
