#pragma once

#include "SampleReply.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace sample {

class SampleCall;
class SampleDatabase;
class SampleForum;

// The moderator's commands: "moderation" ("getforums", "dodeletethread",
// "dodeleteposts", "dodeletespam", "domovethread"), "get_spam_data",
// "get_ban_data" and "ban_user". Only a signed-in moderator gets through;
// every moderation is written to the moderation log.
class ModerationCommands {
public:
    // The sample's moderator signs in with this published password.
    static constexpr std::string_view kModeratorPassword = "sample-mod";

    static void install(SampleForum& forum);

    static SampleReply moderation(SampleCall& call);
    static SampleReply getSpamData(SampleCall& call);
    static SampleReply getBanData(SampleCall& call);
    static SampleReply banUser(SampleCall& call);

    static bool isModerator(SampleDatabase& database, std::int64_t userID);
    // The first moderator who can sign in, with the published password when
    // it is that moderator's; empty when there is none.
    static std::pair<std::string, std::string> moderatorAccount(SampleDatabase& database);
    // The client's period codes: "PERMANENT", "D_1" ... "Y_2".
    static bool validPeriod(std::string_view period);
};

}
