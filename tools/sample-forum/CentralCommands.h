#pragma once

#include "SampleReply.h"

namespace sample {

class SampleCall;
class SampleForum;

// The central service's commands: the forum check-in "p" and the report of an
// unreadable reply, "report_unparsable".
class CentralCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply checkIn(SampleCall& call);
    static SampleReply reportUnparsable(SampleCall& call);
};

}
