#pragma once

#include "SampleDatabase.h"

#include <map>
#include <string>
#include <string_view>

namespace sample {

// Signed-in users by session cookie. Not locked: the forum serialises every
// command, so one command sees and changes the sessions at a time.
class SampleSessions {
public:
    static constexpr const char* cookieName = "sample_session";

    // A new session for the user; answers its token (32 hexadecimal digits).
    std::string open(const SampleUser& user);
    // 32 random hexadecimal digits, for sessions and other tokens a client
    // must not be able to guess.
    static std::string randomToken();
    // The user of a live session, or null.
    const SampleUser* find(std::string_view token) const;
    void close(std::string_view token);
    std::size_t size() const { return sessions_.size(); }

private:
    std::map<std::string, SampleUser, std::less<>> sessions_;
};

}
