#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kit {

struct Credential {
    std::string user;
    std::string password;
};

// A server's request for HTTP authentication, with what decides where the
// answer may be sent again: scheme, host, port and realm.
struct AuthChallenge {
    std::string scheme;
    std::string host;
    int port = 0;
    std::string realm;
    std::string method; // "Basic" or "Digest"
    std::string path;   // the path that was challenged
    // How many answers to this exchange's challenges were already refused.
    int previousFailureCount = 0;

    // From a 401 reply's WWW-Authenticate values for `url`; Digest is
    // preferred when both are offered. Nullopt when neither is.
    static std::optional<AuthChallenge> fromReply(const std::string& url, const std::vector<std::string>& wwwAuthenticate);

    // The folder of the challenged path: later requests at or below it are
    // in the same protection space.
    std::string spacePath() const;
    bool sameSpace(const AuthChallenge& other) const
    {
        return scheme == other.scheme && host == other.host && port == other.port && realm == other.realm;
    }
};

}
