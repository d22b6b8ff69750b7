#pragma once

#include "SampleReply.h"

#include <cstdint>

namespace sample {

class SampleCall;
class SampleDatabase;
class SampleForum;

// The conversation list of XenForo, IP.Board and vBulletin 5:
// "get_conversations" (one page of the member's conversations, newest
// message first) and "leave_conversation" (XenForo's "delete" keeps taking
// messages, which bring the conversation back; "delete_ignore" and the other
// platforms' leave remove it for good). Other platforms have no
// conversations and refuse both.
class ConversationCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply getConversations(SampleCall& call);
    static SampleReply leaveConversation(SampleCall& call);

    // Whether the configured platform keeps its messages as conversations.
    static bool platformHasConversations(const std::string& platform);
    // The member's conversations with unread messages, for the message badge.
    static int unreadConversations(SampleDatabase& database, std::int64_t userID);
};

}
