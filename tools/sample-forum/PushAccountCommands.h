#pragma once

#include "SampleReply.h"

#include <optional>
#include <string>

namespace sample {

class SampleCall;
class SampleForum;

// The central push service's accounts: "getpush" (is the stored account
// still there, is it verified), and what the central "push" does besides the
// launcher's badge report: creating an account ("create" 1), signing a
// device in ("active" 1) and out ("active" 0). A wrong name or password is
// refused like any other failure, with a message and no code.
class PushAccountCommands {
public:
    static void install(SampleForum& forum);

    static SampleReply getPush(SampleCall& call);
    // A new account from "username", "password" and "email", unverified.
    static SampleReply create(SampleCall& call);
    // Remembers or forgets the posted "token" of an account that signed in.
    static void recordDevice(SampleCall& call, const std::string& username, bool active);
    // The reply to a wrong name or password.
    static SampleReply wrongCredentials();
    // The account's data for a reply: "verified" and "username".
    static kit::Value accountData(const std::string& username, bool verified);
};

}
