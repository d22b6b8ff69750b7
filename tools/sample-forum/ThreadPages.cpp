#include "ThreadPages.h"

#include "SampleAssets.h"
#include "SampleCall.h"
#include "SampleForum.h"
#include "SampleText.h"

#include <SQLiteCpp/Statement.h>

#include <optional>
#include <string>

namespace sample {

namespace {

    // The thread a page's address names, by thread or by one of its posts.
    std::optional<std::int64_t> threadOf(SampleDatabase& database, const httplib::Request& request)
    {
        for (const char* key : { "t", "tid" }) {
            if (request.has_param(key))
                return SampleCall::parseInteger(request.get_param_value(key));
        }
        const auto post = SampleCall::parseInteger(request.get_param_value("p"));
        if (!post)
            return std::nullopt;
        SQLite::Statement query(database.connection(), "SELECT thread_id FROM posts WHERE id = ?");
        query.bind(1, *post);
        if (!query.executeStep())
            return std::nullopt;
        return query.getColumn(0).getInt64();
    }

    std::string document(const std::string& title, const std::string& body)
    {
        const std::string escaped = SampleAssets::escapeHTML(title);
        return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escaped + "</title></head>\n<body><h1>"
            + escaped + "</h1>\n" + body + "</body></html>\n";
    }

    void servePage(SampleDatabase& database, const httplib::Request& request, httplib::Response& response)
    {
        auto& db = database.connection();
        std::optional<std::string> title;
        if (const auto id = threadOf(database, request)) {
            // The page is a guest's view: deleted threads and posts are
            // left out, and a protected forum keeps its threads closed.
            SQLite::Statement thread(db,
                "SELECT t.title, f.password IS NOT NULL FROM threads t JOIN forums f ON f.id = t.forum_id"
                " WHERE t.id = ? AND NOT EXISTS (SELECT 1 FROM deleted_threads d WHERE d.thread_id = t.id)");
            thread.bind(1, *id);
            if (thread.executeStep()) {
                if (thread.getColumn(1).getInt() != 0) {
                    response.status = 403;
                    response.set_content(document("Protected forum", "<p>This forum is protected by a password.</p>\n"),
                        "text/html; charset=utf-8");
                    return;
                }
                title = thread.getColumn(0).getString();
            }
            std::string body;
            SQLite::Statement posts(db,
                "SELECT posts.id, users.username, posts.posted, posts.html FROM posts JOIN users ON users.id = posts.poster_id"
                " WHERE posts.thread_id = ? AND NOT EXISTS (SELECT 1 FROM deleted_posts d WHERE d.post_id = posts.id)"
                " ORDER BY posts.posted, posts.id");
            posts.bind(1, *id);
            while (title && posts.executeStep()) {
                const std::string postID = std::to_string(posts.getColumn(0).getInt64());
                // Stored posts are HTML already; names and stamps are text.
                body += "<div class=\"post\" id=\"post" + postID + "\"><p><b>" + SampleAssets::escapeHTML(posts.getColumn(1).getString())
                    + "</b> " + SampleAssets::escapeHTML(SampleText::timeText(posts.getColumn(2).getInt64())) + "</p>\n<div>"
                    + posts.getColumn(3).getString() + "</div></div>\n";
            }
            if (title) {
                response.set_content(document(*title, body), "text/html; charset=utf-8");
                return;
            }
        }
        response.status = 404;
        response.set_content(document("Thread not found", "<p>No thread of this forum has that address.</p>\n"), "text/html; charset=utf-8");
    }

}

void ThreadPages::install(SampleForum& forum)
{
    forum.serveForumFile("/showthread.php", &servePage);
    forum.serveForumFile("/viewtopic.php", &servePage);
}

}
