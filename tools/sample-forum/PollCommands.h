#pragma once

#include "SampleReply.h"

#include <cstdint>

namespace sample {

class SampleCall;
class SampleDatabase;
class SampleForum;

// Thread polls ("get_poll", "vote_poll"; tables in fixture/50-polls.sql):
// everyone who may read the thread sees the options with their votes and
// shares; a signed-in member votes once, one option or, in a multiple-choice
// poll, several, while the poll is open.
class PollCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply getPoll(SampleCall& call);
    static SampleReply votePoll(SampleCall& call);

    static bool hasPoll(SampleDatabase& database, std::int64_t threadID);
};

}
