/*
 * Serves the community screens from the sample forum's SQLite database: subscriptions, the
 * favourite forums' status, news sections and articles, who is online, and registration. install
 * maps each command name to a static handler. Each handler reads its arguments from the
 * SampleCall, runs prepared statements on the call's database connection, and builds a kit::Value
 * object for SampleReply::success, or returns a failure text. Paging is shared through pageSize
 * and pageNumber. Which threads a member may see is decided by ForumListCommands through
 * threadReadable, hideDeletedThreads and listRecord.
 */
#include "CommunityCommands.h"

#include "ForumListCommands.h"
#include "SampleCall.h"
#include "SampleForum.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace sample {

namespace {

// A page size the client asked for, within what the plug-in serves.
int pageSize(SampleCall& call)
{
    // A missing perpage means 10, and any value outside 1..100 is pulled to the nearer end, so
    // perpage=0 gives 1 and perpage=500 gives 100.
    return static_cast<int>(std::clamp<std::int64_t>(call.integer("perpage").value_or(10), 1, 100));
}

int pageNumber(SampleCall& call)
{
    // Pages count from 1, and a missing or non-positive page gives the first. The upper bound
    // keeps (page - 1) * perPage at most 999999 * 100, which fits in an int.
    return static_cast<int>(std::clamp<std::int64_t>(call.integer("page").value_or(1), 1, 1000000));
}

std::string pictureURL(SampleCall& call, const std::string& name)
{
    // Turns a stored picture name into an address under the forum's images folder: the name "cat"
    // becomes forumURL + "/images/cat.png".
    return call.forumURL() + "/images/" + name + ".png";
}

SampleReply signedOut()
{
    // The shared failure for commands that need a signed-in member.
    return SampleReply::failure("You must be logged in to do that.");
}

}

void CommunityCommands::install(SampleForum& forum)
{
    forum.registerCommand("get_subscriptions", &CommunityCommands::getSubscriptions);
    forum.registerCommand("unsubscribe_thread", &CommunityCommands::unsubscribeThread);
    forum.registerCommand("get_forum_data", &CommunityCommands::getForumData);
    forum.registerCommand("get_cms_section", &CommunityCommands::getCmsSection);
    forum.registerCommand("get_cms_sections", &CommunityCommands::getCmsSections);
    forum.registerCommand("online", &CommunityCommands::online);
    forum.registerCommand("register", &CommunityCommands::registerUser);
}

SampleReply CommunityCommands::getSubscriptions(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user)
        return signedOut();
    // Sorted by forum, so that the client's sections follow the forum titles;
    // only the threads the member may read now (a deleted one, or one of a
    // forum they have not unlocked here, stays out).
    SQLite::Statement query(call.database().connection(),
        "SELECT s.thread_id, s.new_posts FROM subscriptions s JOIN threads t ON t.id = s.thread_id"
        " JOIN forums f ON f.id = t.forum_id WHERE s.user_id = ? ORDER BY f.position, f.id, t.id");
    query.bind(1, user->id);
    // Readability is checked row by row here, not in the SQL, so paging cannot use LIMIT/OFFSET.
    // Paging happens after the loop, and total_threads counts only the rows that pass.
    std::vector<std::pair<std::int64_t, int>> readable;
    while (query.executeStep()) {
        const std::int64_t id = query.getColumn(0).getInt64();
        if (ForumListCommands::threadReadable(call, id)) {
            readable.emplace_back(id, query.getColumn(1).getInt());
        }
    }
    const std::size_t perPage = static_cast<std::size_t>(pageSize(call));
    // With perpage 10 and page 3, first = 20, so readable[20..29] are listed. A page past the end
    // yields an empty threads array but the same total.
    const std::size_t first = static_cast<std::size_t>(pageNumber(call) - 1) * perPage;
    kit::Value threads = kit::Value::array();
    for (std::size_t i = first; i < readable.size() && i < first + perPage; ++i) {
        // listRecord builds the client's thread record, and the subscription's own new_posts count
        // is then set on it.
        kit::Value thread = ForumListCommands::listRecord(call, readable[i].first, true);
        thread.set("new_posts", readable[i].second);
        threads.push(std::move(thread));
    }
    kit::Value data = kit::Value::object();
    data.set("total_threads", static_cast<std::int64_t>(readable.size()));
    data.set("threads", std::move(threads));
    return SampleReply::success(std::move(data));
}

SampleReply CommunityCommands::unsubscribeThread(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user)
        return signedOut();
    const auto thread = call.integer("threadid");
    if (!thread)
        return SampleReply::failure("No thread given.");
    // Removing a subscription that does not exist is not an error: the reply is success whether or
    // not a row was deleted.
    SQLite::Statement remove(call.database().connection(), "DELETE FROM subscriptions WHERE user_id = ? AND thread_id = ?");
    remove.bind(1, user->id);
    remove.bind(2, *thread);
    remove.exec();
    return SampleReply::success();
}

SampleReply CommunityCommands::getForumData(SampleCall& call)
{
    auto& db = call.database().connection();
    // user may be null. The query then binds 0 in place of a member id.
    const SampleUser* user = call.user();
    // New when a subscribed thread there has news, deleted ones only for moderators.
    SQLite::Statement query(db,
        "SELECT f.id, f.name, f.icon, f.link,"
        " EXISTS (SELECT 1 FROM subscriptions s JOIN threads t ON t.id = s.thread_id"
        "         WHERE t.forum_id = f.id AND s.user_id = ? AND s.new_posts > 0"
            + ForumListCommands::hideDeletedThreads(call, "t.id") + ")"
            " FROM forums f WHERE f.id = ?");
    kit::Value forums = kit::Value::array();
    // Ids come as "1,2,3"; anything that is not a number is skipped.
    std::string list = call.field("forumids");
    // Splitting is done by hand. After the last part, start is moved to size + 1 so that a final
    // part, even an empty one, is read exactly once. For "1,x,3" it tries "1", "x" and "3", and
    // "x" is skipped. An empty list yields one empty part, which is also skipped.
    std::size_t start = 0;
    while (start <= list.size()) {
        const auto comma = list.find(',', start);
        const std::string part = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? list.size() + 1 : comma + 1;
        const auto id = SampleCall::parseInteger(part);
        if (!id)
            continue;
        // One statement serves every id, and reset clears the previous step before the new values
        // are bound.
        query.reset();
        query.bind(1, user ? user->id : 0);
        query.bind(2, *id);
        // Ids with no forum row are dropped silently. The reply keeps the order asked for and may
        // hold fewer forums, and a repeated id appears twice.
        if (!query.executeStep())
            continue;
        kit::Value forum = kit::Value::object();
        // The id goes out as a string, while the other numbers in these replies are integers.
        forum.set("id", std::to_string(query.getColumn(0).getInt64()));
        forum.set("name", query.getColumn(1).getString());
        if (!query.getColumn(2).isNull())
            forum.set("icon", query.getColumn(2).getString() + ".png");
        if (!query.getColumn(3).isNull())
            forum.set("link", query.getColumn(3).getString());
        forum.set("new", query.getColumn(4).getInt() != 0);
        forums.push(std::move(forum));
    }
    kit::Value data = kit::Value::object();
    data.set("forums", std::move(forums));
    return SampleReply::success(std::move(data));
}

SampleReply CommunityCommands::getCmsSection(SampleCall& call)
{
    auto& db = call.database().connection();
    // -1 (or nothing) is the forum's first section.
    auto section = call.integer("sectionid").value_or(-1);
    // Any value below 1, given or defaulted, falls back to the section with the lowest position.
    // If there are no sections at all, the command fails.
    if (section < 1) {
        SQLite::Statement first(db, "SELECT id FROM cms_sections ORDER BY position LIMIT 1");
        if (!first.executeStep())
            return SampleReply::failure("This forum has no news.");
        section = first.getColumn(0).getInt64();
    }
    // An article whose thread was deleted shows only to moderators.
    const std::string shown = ForumListCommands::hideDeletedThreads(call, "a.thread_id");
    // The count is a correlated subquery on s.id, so a single step returns both the title and the
    // total.
    SQLite::Statement title(db, "SELECT title, (SELECT count(*) FROM cms_articles a WHERE a.section_id = s.id" + shown + ")"
                                " FROM cms_sections s WHERE id = ?");
    title.bind(1, section);
    // A section id that does not exist fails here, before any article is read.
    if (!title.executeStep())
        return SampleReply::failure("There is no such news section.");

    const int perPage = pageSize(call);
    SQLite::Statement query(db, "SELECT a.id, a.thread_id, a.title, a.preview, a.pubdate, a.image FROM cms_articles a"
                                " WHERE a.section_id = ?" + shown + " ORDER BY a.id LIMIT ? OFFSET ?");
    query.bind(1, section);
    query.bind(2, perPage);
    // The offset is computed in 64 bits: page 3 at 10 per page skips 20 articles.
    query.bind(3, static_cast<std::int64_t>(pageNumber(call) - 1) * perPage);
    kit::Value articles = kit::Value::array();
    while (query.executeStep()) {
        kit::Value article = kit::Value::object();
        article.set("articleid", query.getColumn(0).getInt64());
        article.set("threadid", query.getColumn(1).getInt64());
        article.set("title", query.getColumn(2).getString());
        article.set("preview", query.getColumn(3).getString());
        article.set("pubdate", query.getColumn(4).getString());
        if (!query.getColumn(5).isNull())
            article.set("image", pictureURL(call, query.getColumn(5).getString()));
        articles.push(std::move(article));
    }
    kit::Value data = kit::Value::object();
    // title was stepped once and never reset, so its columns still hold the section's row here.
    data.set("section_title", title.getColumn(0).getString());
    data.set("total_articles", title.getColumn(1).getInt());
    data.set("articles", std::move(articles));
    return SampleReply::success(std::move(data));
}

SampleReply CommunityCommands::getCmsSections(SampleCall& call)
{
    // Sections come in position order, the same order getCmsSection uses to pick its default
    // section.
    SQLite::Statement query(call.database().connection(), "SELECT id, title FROM cms_sections ORDER BY position");
    kit::Value sections = kit::Value::array();
    while (query.executeStep()) {
        kit::Value section = kit::Value::object();
        section.set("sectionid", query.getColumn(0).getInt64());
        section.set("title", query.getColumn(1).getString());
        sections.push(std::move(section));
    }
    kit::Value data = kit::Value::object();
    data.set("sections", std::move(sections));
    return SampleReply::success(std::move(data));
}

SampleReply CommunityCommands::online(SampleCall& call)
{
    auto& db = call.database().connection();
    const SampleUser* me = call.user();
    // The members marked online, and whoever asks while signed in.
    SQLite::Statement query(db, "SELECT id, username, avatar FROM users WHERE online != 0 OR id = ? ORDER BY username COLLATE NOCASE");
    // When nobody is signed in, 0 is bound in place of an id.
    query.bind(1, me ? me->id : 0);
    kit::Value users = kit::Value::array();
    while (query.executeStep()) {
        kit::Value user = kit::Value::object();
        const auto id = query.getColumn(0).getInt64();
        user.set("username", query.getColumn(1).getString());
        user.set("userid", id);
        // A member without an avatar gets an explicit null avatarurl rather than no key.
        user.set("avatarurl", query.getColumn(2).isNull() ? kit::Value::null() : kit::Value(pictureURL(call, query.getColumn(2).getString())));
        // Only the asking member's own record carries me: true.
        if (me && me->id == id)
            user.set("me", true);
        users.push(std::move(user));
    }
    // The sum of an empty table is NULL, and coalesce turns it into 0. As an aggregate, the query
    // always gives one row, so the single step always has a value to read.
    SQLite::Statement guests(db, "SELECT coalesce(sum(count), 0) FROM online_guests");
    guests.executeStep();
    kit::Value data = kit::Value::object();
    data.set("num_guests", guests.getColumn(0).getInt());
    data.set("users", std::move(users));
    return SampleReply::success(std::move(data));
}

SampleReply CommunityCommands::registerUser(SampleCall& call)
{
    // Without a user name the client asks what the form needs.
    if (!call.has("username")) {
        kit::Value data = kit::Value::object();
        data.set("birthday", true);
        data.set("rules", "<h3>Forum rules</h3><p>1. Be <b>kind</b>.</p><p>2. Stay on topic.</p><p>3. No spam.</p>"
                          "<p>Read the <a href=\"https://www.example.org/guide\">guide</a> for more.</p>");
        // ads is set on the reply itself, beside the data object.
        return SampleReply::success(std::move(data)).set("ads", 0);
    }
    const std::string username = call.field("username");
    const std::string email = call.field("email");
    // The check is minimal: the name must be non-empty and the e-mail must contain an @ anywhere.
    if (username.empty() || email.find('@') == std::string::npos)
        return SampleReply::failure("Please enter a user name and a valid e-mail address.");
    std::string passwordField;
    if (call.has("password_md5")) {
        const std::string digest = call.field("password_md5");
        // A digest must be exactly 32 upper-case hex characters. Lower-case hex is refused with
        // the same message as a missing password.
        if (digest.size() != 32 || digest.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            return SampleReply::failure("The password did not arrive.");
        // Only the name of the field that carried the password is stored, not the password or its
        // digest.
        passwordField = "password_md5";
    } else if (!call.field("password").empty()) {
        passwordField = "password";
    } else {
        return SampleReply::failure("The password did not arrive.");
    }

    auto& db = call.database().connection();
    // One parameter, ?1, is used twice, so the name is counted among both members and pending
    // registrations. A name still waiting for verification counts as taken.
    SQLite::Statement taken(db, "SELECT (SELECT count(*) FROM users WHERE username = ?1)"
                                " + (SELECT count(*) FROM registrations WHERE username = ?1)");
    taken.bind(1, username);
    taken.executeStep();
    if (taken.getColumn(0).getInt() > 0)
        return SampleReply::failure("The user name " + username + " is already taken.");

    SQLite::Statement insert(db, "INSERT INTO registrations (username, email, password_field, timezone, timezone_name, birthday)"
                                 " VALUES (?, ?, ?, ?, ?, ?)");
    insert.bind(1, username);
    insert.bind(2, email);
    insert.bind(3, passwordField);
    insert.bind(4, call.integer("timezone").value_or(0));
    insert.bind(5, call.field("timezone_name"));
    // Without a birthday field, column 6 is bound to NULL rather than to an empty string.
    if (call.has("birthday"))
        insert.bind(6, call.field("birthday"));
    else
        insert.bind(6);
    insert.exec();
    kit::Value data = kit::Value::object();
    // No member is created here: the row goes into registrations, and the reply marks the e-mail
    // as needing verification.
    data.set("emailverify", true);
    return SampleReply::success(std::move(data)).set("ads", 0);
}

}
