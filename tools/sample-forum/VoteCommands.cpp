/*
 * Records members' votes on threads listed in vote_threads and adds vote facts to thread and list
 * replies. install registers diggTopic. diggTopic checks for a logged-in user, then that the
 * thread takes votes and is readable, inserts a vote row and returns the new count. threadFacts
 * and listFacts add facts to a reply object the caller already holds, and they use the same two
 * helpers as diggTopic.
 */
#include "VoteCommands.h"

#include "ForumListCommands.h"
#include "SampleCall.h"
#include "SampleForum.h"

#include <SQLiteCpp/Statement.h>

namespace sample {

namespace {

// A thread takes votes exactly when vote_threads has a row for it, so one step is enough to
// answer.
bool takesVotes(SampleCall& call, std::int64_t threadID)
{
    SQLite::Statement query(call.database().connection(), "SELECT 1 FROM vote_threads WHERE thread_id = ?");
    query.bind(1, threadID);
    return query.executeStep();
}

int votes(SampleCall& call, std::int64_t threadID)
{
    SQLite::Statement query(call.database().connection(), "SELECT count(*) FROM thread_votes WHERE thread_id = ?");
    query.bind(1, threadID);
    query.executeStep();
    return query.getColumn(0).getInt();
}

}

void VoteCommands::install(SampleForum& forum)
{
    forum.registerCommand("digg_topic", &VoteCommands::diggTopic);
}

SampleReply VoteCommands::diggTopic(SampleCall& call)
{
    const SampleUser* user = call.user();
    if (!user) {
        return SampleReply::failure("You must be logged in to vote.");
    }
    const auto threadID = call.integer("threadid");
    // A missing threadid, a thread without votes and an unreadable thread all get the same
    // failure, so the reply does not tell them apart.
    if (!threadID || !takesVotes(call, *threadID) || !ForumListCommands::threadReadable(call, *threadID)) {
        return SampleReply::failure("This thread does not take votes.");
    }
    // INSERT OR IGNORE skips a row that breaks a table constraint instead of failing, so the reply
    // still carries the count.
    SQLite::Statement vote(call.database().connection(), "INSERT OR IGNORE INTO thread_votes (thread_id, user_id) VALUES (?, ?)");
    vote.bind(1, *threadID);
    vote.bind(2, user->id);
    vote.exec();
    kit::Value data = kit::Value::object();
    // The count is taken after the insert, so it includes this member's vote.
    data.set("diggs", votes(call, *threadID));
    return SampleReply::success(std::move(data));
}

void VoteCommands::threadFacts(SampleCall& call, std::int64_t threadID, kit::Value& data)
{
    if (!takesVotes(call, threadID)) {
        return;
    }
    data.set("show_diggs", true);
    data.set("digg_count", votes(call, threadID));
    // Guests always get has_digged false.
    bool voted = false;
    if (const SampleUser* user = call.user()) {
        SQLite::Statement query(call.database().connection(), "SELECT 1 FROM thread_votes WHERE thread_id = ? AND user_id = ?");
        query.bind(1, threadID);
        query.bind(2, user->id);
        voted = query.executeStep();
    }
    data.set("has_digged", voted);
}

void VoteCommands::listFacts(SampleCall& call, std::int64_t threadID, kit::Value& record)
{
    if (takesVotes(call, threadID)) {
        record.set("show_diggs", true);
        record.set("digg_count", votes(call, threadID));
    }
    // The guide mark is set whether or not the thread takes votes.
    SQLite::Statement guide(call.database().connection(), "SELECT 1 FROM guide_threads WHERE thread_id = ?");
    guide.bind(1, threadID);
    if (guide.executeStep()) {
        record.set("wl_guide_thread", 1);
    }
}

}
