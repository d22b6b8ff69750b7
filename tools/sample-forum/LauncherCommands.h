#pragma once

#include "SampleReply.h"

namespace sample {

class SampleCall;
class SampleForum;

// What the multi-forum edition's home launcher sends: the plug-in's
// "get_new_updates" (a member's unread counts, with the member's name and
// password) and "remove_cq_user" (stop pushing to a push account), and the
// central service's "push" with which the launcher reports its badge total.
class LauncherCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply getNewUpdates(SampleCall& call);
    static SampleReply removePushUser(SampleCall& call);
    static SampleReply push(SampleCall& call);
};

}
