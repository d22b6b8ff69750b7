#pragma once

#include "SampleReply.h"

#include "kit/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sample {

class SampleCall;
class SampleForum;

// The thread screen's commands: a page of a thread's posts ("get_thread"),
// a forum's announcements ("get_announcement"), a news article with its
// comments ("get_cms_article") and a conversation's messages
// ("get_conversation").
//
// "get_thread" opens at a post ("postid"), at the member's first unread post
// (page 7571719), at the last post (page 9999999) or at a page; it answers
// the page it served and, when it jumped, "gotopostid". A signed-in member's
// reading is remembered: the last post seen marks where the next unread
// post starts, and reading a thread's last page marks it read. A thread of a
// forum with a password answers code 54 until the visitor gives it.
class ThreadCommands {
public:
    static constexpr std::int64_t kFirstUnreadPage = 7571719;
    static constexpr std::int64_t kLastPage = 9999999;

    static void install(SampleForum& forum);

    static SampleReply getThread(SampleCall& call);
    static SampleReply getAnnouncement(SampleCall& call);
    static SampleReply getCmsArticle(SampleCall& call);
    static SampleReply getConversation(SampleCall& call);

    // One stored post as the plug-in's post record: body, poster, pictures,
    // rights and, when the caller asked for signatures, the poster's.
    static kit::Value postRecord(SampleCall& call, std::int64_t postID);
};

}
