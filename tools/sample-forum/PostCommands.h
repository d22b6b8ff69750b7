#pragma once

#include "SampleReply.h"

#include <optional>
#include <string>

namespace sample {

class SampleCall;
class SampleForum;

// What members do on a thread's page, kept in the database: a reply
// ("post_reply", quoting with "postid") or a reply in a conversation
// ("reply_conversation") appears at the end, "post_edit" changes the post,
// "delete_post" removes it (soft for a moderator's, physically for the
// member's own), "like" counts once per member, "report" is filed for the
// moderators, "subscribe_thread" lists the thread under the member's
// subscriptions and "get_post" gives a post by itself (its body, poster and
// text for quoting), or with "type" "facebook" its text for sharing. Saved
// posts claim the pictures uploaded under their "poststarttime".
class PostCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply postReply(SampleCall& call);
    static SampleReply replyConversation(SampleCall& call);
    static SampleReply postEdit(SampleCall& call);
    static SampleReply deletePost(SampleCall& call);
    static SampleReply like(SampleCall& call);
    static SampleReply report(SampleCall& call);
    static SampleReply subscribeThread(SampleCall& call);
    static SampleReply getPost(SampleCall& call);

    // The thread screen's moderation ("lock", "unlock", "openclosethread",
    // "stick", "unstick", "undeleteposts", "deletethread", "deleteposts");
    // nothing for any other "do". The caller has checked the moderator.
    static std::optional<SampleReply> moderateThread(SampleCall& call, const std::string& what);
};

}
