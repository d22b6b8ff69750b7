#pragma once

#include "SampleReply.h"

#include <string>

namespace sample {

class SampleCall;
class SampleForum;

// The plug-in's sign-in commands: "login" (guest or with a name and password),
// "logout" and "set_push_token".
class SignInCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply login(SampleCall& call);
    static SampleReply logout(SampleCall& call);
    static SampleReply setPushToken(SampleCall& call);

    // A device token as the client sends it: printable ASCII, at most 256 characters.
    static bool validToken(const std::string& token);
};

}
