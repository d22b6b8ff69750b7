#pragma once

#include "SampleReply.h"

namespace sample {

class SampleCall;
class SampleForum;

// The community screens' commands: the subscriptions list ("get_subscriptions",
// "unsubscribe_thread", "get_forum_data" for the favourite forums), news
// sections ("get_cms_section", "get_cms_sections"), who's online ("online")
// and registration ("register"), with their tables in fixture/70-community.sql.
class CommunityCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply getSubscriptions(SampleCall& call);
    static SampleReply unsubscribeThread(SampleCall& call);
    static SampleReply getForumData(SampleCall& call);
    static SampleReply getCmsSection(SampleCall& call);
    static SampleReply getCmsSections(SampleCall& call);
    static SampleReply online(SampleCall& call);
    static SampleReply registerUser(SampleCall& call);
};

}
