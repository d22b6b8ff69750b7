#pragma once

#include "SampleReply.h"

namespace sample {

class SampleCall;
class SampleForum;

// Private messages and conversations of the signed-in member.
//
// "send_pm" (a private message: the sender's copy in its sent items, each
// recipient's in its inbox; with "pmid", the answered message is marked
// replied) and "start_conversation" (a conversation with the sender and the
// recipients; IP.Board's "type" "copy" starts one for each recipient
// instead). Recipients are names separated by ";"; every one must exist.
//
// "get_pm_folders", "get_pms", "get_pm" (which marks the message read) and
// "delete_pm" read and remove the member's own copies. Folders travel as
// the --platform numbers them: the inbox is 0 and the sent items -1, except
// on MyBB (1 and 2, its own folders from 3 on, and 0 also the inbox);
// phpBB lists the inbox and the sent items among its folders, the others
// only the member's own folders.
class MessageCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply sendPM(SampleCall& call);
    static SampleReply startConversation(SampleCall& call);
    static SampleReply getPMFolders(SampleCall& call);
    static SampleReply getPMs(SampleCall& call);
    static SampleReply getPM(SampleCall& call);
    static SampleReply deletePM(SampleCall& call);
};

}
