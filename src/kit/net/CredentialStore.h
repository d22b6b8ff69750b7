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
    using Answer = std::function<void(std::optional<Credential>)>;
    // Asked when a server wants credentials that are not known yet. It
    // answers exactly once, at once or later on the main loop (after a
    // prompt), never in a nested loop; nullopt gives up (the request then
    // fails with an authentication error). The request waits meanwhile,
    // without its time-out running.
    using Provider = std::function<void(const AuthChallenge&, Answer answer)>;

    struct Entry {
        AuthChallenge space;
        Credential credential;
    };

    void setProvider(Provider provider);
    // Without a provider the answer is nullopt, at once.
    void ask(const AuthChallenge& challenge, Answer answer) const;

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
