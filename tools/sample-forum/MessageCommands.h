#pragma once

#include "SampleReply.h"

namespace sample {

class SampleCall;
class SampleForum;

// Sending a member a message: "send_pm" (a private message: the sender's
// copy in its sent items, each recipient's in its inbox) and
// "start_conversation" (a conversation with the sender and the recipients).
// Recipients are names separated by ";"; every one must exist.
class MessageCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply sendPM(SampleCall& call);
    static SampleReply startConversation(SampleCall& call);
};

}
