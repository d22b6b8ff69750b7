#pragma once

#include "SampleReply.h"

namespace sample {

class SampleCall;
class SampleForum;

// The central service's directory of forums: "get_forums" (a category with
// its sub-categories and forums, or the new or popular forums) and
// "search_forums", a page at a time.
class DirectoryCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply getForums(SampleCall& call);
    static SampleReply searchForums(SampleCall& call);
};

}
