#pragma once

#include "kit/net/AuthChallenge.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// HTTP credentials given for the process. They are kept per scheme, host,
// port and realm and never sent anywhere else.
class CredentialStore {
public:
    // Asked when a server wants credentials that are not known yet; answers
    // nullopt to give up (the request then fails with an authentication error).
    using Provider = std::function<std::optional<Credential>(const AuthChallenge&)>;

    struct Entry {
        AuthChallenge space;
        Credential credential;
    };

    void setProvider(Provider provider);
    std::optional<Credential> ask(const AuthChallenge& challenge) const;

    void remember(const AuthChallenge& space, const Credential& credential);
    std::optional<Credential> find(const AuthChallenge& space) const;
    void forget(const AuthChallenge& space);
    void clear();

    // Credentials to send with a new request before the server asks: same
    // scheme, host and port, and the path inside a space that was challenged.
    std::optional<Entry> forRequest(const std::string& url) const;

private:
    Provider provider_;
    std::vector<Entry> entries_;
};

}
