/*
 * Serves reading and voting on a thread's poll from the polls, poll_options and poll_votes tables.
 * getPoll and votePoll both go through pollOf, which also requires the thread to be readable by
 * the caller. They also use hasVoted, which looks at any option of the thread. Votes are counted
 * per row, so in a multiple-choice poll one member adds a vote for each option chosen.
 */
#include "PollCommands.h"

#include "ForumListCommands.h"
#include "SampleCall.h"
#include "SampleForum.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>

namespace sample {

namespace {

    struct Poll {
        std::string title;
        bool multiple = false;
        bool closed = false;
    };

    // The poll of a thread the caller may read, or the reason there is none.
    std::optional<Poll> pollOf(SampleCall& call, std::int64_t threadID, std::string& error)
    {
        // A missing poll and an unreadable thread give the same message, so the reply does not
        // tell them apart.
        SQLite::Statement query(call.database().connection(),
            "SELECT p.title, p.multiple, p.closed FROM polls p WHERE p.thread_id = ?");
        query.bind(1, threadID);
        if (!query.executeStep() || !ForumListCommands::threadReadable(call, threadID)) {
            error = "This thread has no poll.";
            return std::nullopt;
        }
        return Poll { query.getColumn(0).getString(), query.getColumn(1).getInt() != 0, query.getColumn(2).getInt() != 0 };
    }

    // True when the member has a vote on any option of the thread's poll.
    bool hasVoted(SampleCall& call, std::int64_t threadID, std::int64_t userID)
    {
        SQLite::Statement query(call.database().connection(),
            "SELECT 1 FROM poll_votes v JOIN poll_options o ON o.id = v.option_id WHERE o.thread_id = ? AND v.user_id = ?");
        query.bind(1, threadID);
        query.bind(2, userID);
        return query.executeStep();
    }

}

void PollCommands::install(SampleForum& forum)
{
    forum.registerCommand("get_poll", &PollCommands::getPoll);
    forum.registerCommand("vote_poll", &PollCommands::votePoll);
}

// True when a polls row exists for the thread; readability is not checked.
bool PollCommands::hasPoll(SampleDatabase& database, std::int64_t threadID)
{
    SQLite::Statement query(database.connection(), "SELECT 1 FROM polls WHERE thread_id = ?");
    query.bind(1, threadID);
    return query.executeStep();
}

// Guests may read a poll. When there is a member, that member decides the voted flags and canvote.
SampleReply PollCommands::getPoll(SampleCall& call)
{
    std::string error;
    const auto threadID = call.integer("threadid");
    const auto poll = threadID ? pollOf(call, *threadID, error) : std::nullopt;
    if (!poll) {
        return SampleReply::failure(threadID ? error : "No thread given.");
    }
    auto& db = call.database().connection();
    const SampleUser* user = call.user();

    // The total number of vote rows in the poll, the base for every option's percent.
    SQLite::Statement total(db, "SELECT count(*) FROM poll_votes v JOIN poll_options o ON o.id = v.option_id WHERE o.thread_id = ?");
    total.bind(1, *threadID);
    total.executeStep();
    const int votes = total.getColumn(0).getInt();

    SQLite::Statement options(db,
        "SELECT o.id, o.title, (SELECT count(*) FROM poll_votes v WHERE v.option_id = o.id),"
        " EXISTS (SELECT 1 FROM poll_votes v WHERE v.option_id = o.id AND v.user_id = ?)"
        " FROM poll_options o WHERE o.thread_id = ? ORDER BY o.position, o.id");
    options.bind(1, user ? user->id : 0);
    options.bind(2, *threadID);
    kit::Value list = kit::Value::array();
    while (options.executeStep()) {
        const int count = options.getColumn(2).getInt();
        kit::Value option = kit::Value::object();
        option.set("optionid", std::to_string(options.getColumn(0).getInt64()));
        option.set("title", options.getColumn(1).getString());
        option.set("votes", count);
        // Rounded to the nearest whole number, so the options need not sum to 100: votes of 1, 1
        // and 1 give 33 each. With no votes every option gives 0 instead of dividing by zero.
        option.set("percent", votes > 0 ? static_cast<int>(std::lround(100.0 * count / votes)) : 0);
        option.set("voted", options.getColumn(3).getInt() != 0);
        list.push(std::move(option));
    }

    const bool voted = user && hasVoted(call, *threadID, user->id);
    std::string status;
    // A closed poll takes precedence over having voted, and having voted over being a guest; a
    // member who may still vote gets an empty status.
    if (poll->closed) {
        status = "This poll is closed.";
    } else if (voted) {
        status = "You have voted in this poll.";
    } else if (!user) {
        status = "Log in to vote in this poll.";
    }
    kit::Value data = kit::Value::object();
    data.set("title", poll->title);
    data.set("canvote", user && !voted && !poll->closed);
    data.set("multiple", poll->multiple);
    data.set("pollstatus", status);
    data.set("options", std::move(list));
    return SampleReply::success(std::move(data));
}

// Checks run in order: signed in, the thread has a readable poll, the poll is open, the member has
// not voted, and then the options.
SampleReply PollCommands::votePoll(SampleCall& call)
{
    std::string error;
    const SampleUser* user = call.user();
    if (!user) {
        return SampleReply::failure("You must be logged in to vote.");
    }
    const auto threadID = call.integer("threadid");
    const auto poll = threadID ? pollOf(call, *threadID, error) : std::nullopt;
    if (!poll) {
        return SampleReply::failure(threadID ? error : "No thread given.");
    }
    if (poll->closed) {
        return SampleReply::failure("This poll is closed.");
    }
    if (hasVoted(call, *threadID, user->id)) {
        return SampleReply::failure("You have already voted in this poll.");
    }

    // Option ids of this poll, separated by ",".
    std::set<std::int64_t> chosen;
    // Every id must parse and belong to this thread's poll, or the request fails before any vote
    // is written. The set drops repeats, so "3,3" counts as one vote and passes a single-choice
    // poll.
    const std::string list = call.field("options");
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = list.find(',', start);
        const auto id = SampleCall::parseInteger(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!id) {
            return SampleReply::failure("Choose the options to vote for.");
        }
        SQLite::Statement known(call.database().connection(), "SELECT 1 FROM poll_options WHERE id = ? AND thread_id = ?");
        known.bind(1, *id);
        known.bind(2, *threadID);
        if (!known.executeStep()) {
            return SampleReply::failure("That is not an option of this poll.");
        }
        chosen.insert(*id);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (chosen.size() > 1 && !poll->multiple) {
        return SampleReply::failure("This poll takes one choice.");
    }
    auto& db = call.database().connection();
    // One transaction, so a failing insert leaves none of this member's votes.
    SQLite::Transaction transaction(db);
    for (const auto id : chosen) {
        SQLite::Statement vote(db, "INSERT INTO poll_votes (option_id, user_id) VALUES (?, ?)");
        vote.bind(1, id);
        vote.bind(2, user->id);
        vote.exec();
    }
    transaction.commit();
    return SampleReply::success();
}

}
