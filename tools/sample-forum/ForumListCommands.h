#pragma once

#include "SampleReply.h"

#include "kit/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sample {

class SampleCall;
class SampleDatabase;
class SampleForum;
struct SampleUser;

// The forum screen's commands: a forum's sub-forums, threads, stickies and
// announcements ("get_forum"), the forum index, the "Current" lists
// ("search_getnew", "search" with "search_id" = "current"), searches
// ("search", "search_finduser") and their further pages ("search_searchid").
//
// Paging follows the configured platform: phpBB and IP.Board forums keep no
// search ids (a client asks again with the same criteria and the next page)
// and report an empty search as one record {"error": null}; the others give
// each search an id to page through.
class ForumListCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply getForum(SampleCall& call);
    static SampleReply search(SampleCall& call);
    static SampleReply searchGetNew(SampleCall& call);
    static SampleReply searchFindUser(SampleCall& call);
    static SampleReply searchSearchID(SampleCall& call);

    // Whether the visitor may read the forum's threads: it exists and asks
    // for no password, or this visitor has given it.
    static bool canRead(SampleCall& call, std::int64_t forumID);

    // One thread as the lists show it (title, forum, poster, date, preview
    // by "previewtype", avatar, counts); the subscriptions list uses it too.
    static kit::Value listRecord(SampleCall& call, std::int64_t threadID, bool withForumTitle);
    // A forum with a password refuses (code 54) until the visitor gives it;
    // the right one unlocks the forum for that visitor from then on.
    static std::optional<SampleReply> passwordGate(SampleCall& call, std::int64_t forumID);
    // Threads of forums that ask for a password stay out of lists, searches,
    // posts and polls until the visitor has unlocked them; a forum that does
    // not exist is not readable.
    static bool readable(SampleCall& call, std::int64_t forumID);
    // Whether the visitor may read or act on a thread: it exists, its forum
    // is readable to them, and a deleted one only for moderators.
    static bool threadReadable(SampleCall& call, std::int64_t threadID);
    // Whether the visitor may read a post: its thread is readable to them,
    // and a deleted post only for moderators.
    static bool postReadable(SampleCall& call, std::int64_t postID);

    // Whether deleted threads and posts show to the visitor: only the
    // forum's moderators see them.
    static bool seesDeleted(SampleCall& call);
    static bool seesDeleted(SampleDatabase& database, const SampleUser* user);
    // The conditions (" AND ...") that keep deleted threads or posts, named
    // by a column of a query's own ("t.id", "p.id"), out of that query for
    // a visitor who may not see them; empty for moderators.
    static std::string hideDeletedThreads(SampleCall& call, std::string_view threadColumn);
    static std::string hideDeletedPosts(SampleCall& call, std::string_view postColumn);
};

}
