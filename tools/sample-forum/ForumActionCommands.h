#pragma once

#include "SampleReply.h"

#include "kit/base/Value.h"

#include <cstdint>

namespace sample {

class SampleCall;
class SampleForum;

// What a member does from a forum's list: "mark_read" (a forum with its
// sub-forums, or the whole forum) and "post_message" (a new thread, with a
// prefix where the forum offers them, and the pictures uploaded for it).
// The forums' prefixes live in `fixture/32-forum-actions.sql`.
class ForumActionCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply markRead(SampleCall& call);
    static SampleReply postMessage(SampleCall& call);

    // "prefixes" ({"prefixid", "prefixcaption"} each) and "prefixrequired"
    // into a forum reply's data, when the forum offers prefixes.
    static void addPostingRules(SampleCall& call, std::int64_t forumID, kit::Value& data);
};

}
