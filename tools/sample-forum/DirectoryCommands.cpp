/*
 * Answers the central directory's two commands from the directory_forums and directory_categories
 * tables. Both read paging through pageOf, then pass a WHERE fragment, at most one bound text, an
 * ORDER BY and the page to forumsPage, which counts every matching row and fetches one page of
 * them as records built by forumRecord. getForums either lists the new or popular forums across
 * the whole directory, or one category's forums together with its child categories. searchForums
 * matches an escaped LIKE pattern against both name and description.
 */
#include "DirectoryCommands.h"

#include "SampleCall.h"
#include "SampleForum.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <string>

namespace sample {

namespace {

    // One page of forums: "page" from 1, "perpage" from 1 to 1000 (the
    // client asks for every page it holds at once when it reloads).
    struct Page {
        int offset = 0;
        int limit = 10;
    };

    std::optional<Page> pageOf(SampleCall& call)
    {
        // A missing field takes its default, but a field that is present and not an integer gives
        // an empty optional, and the page is refused.
        const auto page = call.has("page") ? call.integer("page") : std::optional<std::int64_t>(1);
        const auto perpage = call.has("perpage") ? call.integer("perpage") : std::optional<std::int64_t>(10);
        if (!page || !perpage || *page < 1 || *perpage < 1 || *page > 100000) {
            return std::nullopt;
        }
        Page p;
        // A perpage above 1000 is cut to 1000 rather than refused, and the offset uses the cut
        // limit: page 3 with perpage 5000 gives limit 1000 and offset 2000. With page at most
        // 100000, the offset stays under 1e8 and fits an int.
        p.limit = static_cast<int>(std::min<std::int64_t>(*perpage, 1000));
        p.offset = static_cast<int>((*page - 1) * p.limit);
        return p;
    }

    kit::Value forumRecord(SampleCall& call, const SQLite::Statement& row)
    {
        std::string url = row.getColumn(3).getString();
        const std::string root = "{root}";
        // A stored url that starts with the {root} marker has the marker replaced by the forum's
        // root URL, so "{root}/x" becomes the root URL followed by "/x". Any other url is sent as
        // stored.
        if (url.rfind(root, 0) == 0) {
            url = call.forum().rootURL() + url.substr(root.size());
        }
        kit::Value forum = kit::Value::object();
        forum.set("id", row.getColumn(0).getInt64());
        forum.set("name", row.getColumn(1).getString());
        forum.set("desc", row.getColumn(2).getString());
        forum.set("forum_url", url);
        return forum;
    }

    // The forums that `where` selects (with its one bound text, if any), in
    // `order`, as a page, with their total.
    kit::Value forumsPage(SampleCall& call, const std::string& where, const std::optional<std::string>& bound,
        const char* order, const Page& page)
    {
        auto& db = call.database().connection();
        // The total counts every matching forum, not just this page, so the client can work out
        // how many pages there are.
        SQLite::Statement count(db, "SELECT count(*) FROM directory_forums WHERE " + where);
        if (bound) {
            count.bind(1, *bound);
        }
        count.executeStep();
        const int total = count.getColumn(0).getInt();

        SQLite::Statement query(db, "SELECT id, name, description, url FROM directory_forums WHERE " + where
                + " ORDER BY " + order + " LIMIT ? OFFSET ?");
        // Placeholders are filled in order. With a bound text, the text takes 1 and the limit and
        // offset take 2 and 3. Without one, the limit and offset take 1 and 2. The search's WHERE
        // uses ?1 twice, so a single bind at 1 fills both, and the plain ? that follow still
        // number 2 and 3.
        int next = 1;
        if (bound) {
            query.bind(next++, *bound);
        }
        query.bind(next++, page.limit);
        query.bind(next, page.offset);
        kit::Value forums = kit::Value::array();
        while (query.executeStep()) {
            forums.push(forumRecord(call, query));
        }
        kit::Value data = kit::Value::object();
        data.set("forums", std::move(forums));
        data.set("total_forums", total);
        return data;
    }

    // LIKE's own characters in the user's text match only themselves.
    std::string likePattern(const std::string& text)
    {
        std::string pattern = "%";
        for (char c : text) {
            if (c == '%' || c == '_' || c == '\\') {
                pattern += '\\';
            }
            pattern += c;
        }
        return pattern + "%";
    }

}

void DirectoryCommands::install(SampleForum& forum)
{
    forum.registerCentralCommand("get_forums", &DirectoryCommands::getForums);
    forum.registerCentralCommand("search_forums", &DirectoryCommands::searchForums);
}

SampleReply DirectoryCommands::getForums(SampleCall& call)
{
    const auto page = pageOf(call);
    if (!page) {
        return SampleReply::failure("Invalid page.");
    }
    const std::string type = call.field("type");
    if (type == "new") {
        // The new and popular lists ignore category and sort. The condition "1" selects every
        // forum.
        return SampleReply::success(forumsPage(call, "1", std::nullopt, "added DESC, id", *page));
    }
    if (type == "popular") {
        return SampleReply::success(forumsPage(call, "1", std::nullopt, "members DESC, id", *page));
    }
    if (!type.empty()) {
        return SampleReply::failure("Unknown list: " + type);
    }

    // Without an id the root category, 0, is listed. An id that is not a number gives an empty
    // optional and is refused.
    const auto id = call.has("id") ? call.integer("id") : std::optional<std::int64_t>(0);
    if (!id || *id < 0) {
        return SampleReply::failure("Unknown category.");
    }
    auto& db = call.database().connection();
    // Id 0 needs no row in directory_categories, but any other id must name one.
    if (*id != 0) {
        SQLite::Statement known(db, "SELECT 1 FROM directory_categories WHERE id = ?");
        known.bind(1, *id);
        if (!known.executeStep()) {
            return SampleReply::failure("Unknown category.");
        }
    }
    const std::string sort = call.field("sort");
    // Popular order is used for any sort value other than date or name.
    const char* order = "members DESC, id";
    if (sort == "date") {
        order = "added DESC, id";
    } else if (sort == "name") {
        order = "name COLLATE NOCASE, id";
    }

    // The category's own forums are fetched first, then its direct child categories are added
    // under "cats" in position order.
    kit::Value data = forumsPage(call, "category_id = ?", std::to_string(*id), order, *page);
    kit::Value cats = kit::Value::array();
    SQLite::Statement query(db, "SELECT id, name, description, icon FROM directory_categories"
                                " WHERE parent_id = ? ORDER BY position, id");
    query.bind(1, *id);
    while (query.executeStep()) {
        kit::Value cat = kit::Value::object();
        cat.set("id", query.getColumn(0).getInt64());
        cat.set("name", query.getColumn(1).getString());
        cat.set("desc", query.getColumn(2).getString());
        // A category without a picture has no "iconurl" at all.
        if (!query.getColumn(3).isNull()) {
            cat.set("iconurl", call.forum().forumURL() + "/colloquo/icons/" + query.getColumn(3).getString() + ".png");
        }
        cats.push(std::move(cat));
    }
    data.set("cats", std::move(cats));
    return SampleReply::success(std::move(data));
}

SampleReply DirectoryCommands::searchForums(SampleCall& call)
{
    const auto page = pageOf(call);
    if (!page) {
        return SampleReply::failure("Invalid page.");
    }
    const std::string text = call.field("search");
    // Empty text is refused here; otherwise it would become "%%" and match every forum.
    if (text.empty()) {
        return SampleReply::failure("Please enter something to search for.");
    }
    return SampleReply::success(forumsPage(call,
        "(name LIKE ?1 ESCAPE '\\' OR description LIKE ?1 ESCAPE '\\')", likePattern(text), "members DESC, id", *page));
}

}
