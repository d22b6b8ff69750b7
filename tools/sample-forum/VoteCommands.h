#pragma once

#include "SampleReply.h"

#include <cstdint>

namespace sample {

class SampleCall;
class SampleForum;

// A customer forum's votes and guides: "digg_topic" casts the member's vote
// on a thread that takes votes (a second vote does not count), and the
// thread and list replies carry the badge's facts and the guide mark.
class VoteCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply diggTopic(SampleCall& call);
    // "show_diggs", "digg_count" and "has_digged" of a thread reply.
    static void threadFacts(SampleCall& call, std::int64_t threadID, kit::Value& data);
    // "show_diggs", "digg_count" and "wl_guide_thread" of a list record.
    static void listFacts(SampleCall& call, std::int64_t threadID, kit::Value& record);
};

}
