/*
 * Keeps credentials as a list of protection spaces compared with the challenge's own sameSpace
 * test, and passes prompts to the one provider the caller sets. remember, find and forget work on
 * a space as the server described it. forRequest instead matches a URL's scheme, host, port and
 * path against those spaces, so credentials can be sent before any 401.
 */
#include "kit/net/CredentialStore.h"

#include "kit/base/URL.h"

#include <algorithm>

namespace kit {

void CredentialStore::setProvider(Provider provider)
{
    provider_ = std::move(provider);
}

void CredentialStore::ask(const AuthChallenge& challenge, Answer answer) const
{
    // A copy: the provider may replace itself while it runs.
    Provider provider = provider_;
    if (!provider) {
        answer(std::nullopt);
        return;
    }
    provider(challenge, std::move(answer));
}

void CredentialStore::remember(const AuthChallenge& space, const Credential& credential)
{
    for (auto& entry : entries_) {
        if (entry.space.sameSpace(space)) {
            entry.credential = credential;
            // The space grows to the widest folder that was challenged.
            if (space.spacePath().size() < entry.space.spacePath().size()) {
                entry.space.path = space.path;
            }
            // The latest method, such as "Digest", replaces the old one, so later requests answer
            // with it.
            entry.space.method = space.method;
            return;
        }
    }
    entries_.push_back(Entry { space, credential });
}

std::optional<Credential> CredentialStore::find(const AuthChallenge& space) const
{
    for (const auto& entry : entries_) {
        if (entry.space.sameSpace(space)) {
            return entry.credential;
        }
    }
    return std::nullopt;
}

void CredentialStore::forget(const AuthChallenge& space)
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.space.sameSpace(space); }),
        entries_.end());
}

void CredentialStore::clear()
{
    entries_.clear();
}

std::optional<CredentialStore::Entry> CredentialStore::forRequest(const std::string& url) const
{
    auto parts = URL::parse(url);
    if (!parts || !parts->hasAuthority || parts->host.empty()) {
        return std::nullopt;
    }
    const std::string host = parts->normalizedHost();
    const int port = parts->effectivePort();
    const std::string path = parts->path.empty() ? "/" : parts->path;
    const Entry* best = nullptr;
    for (const auto& entry : entries_) {
        const auto& s = entry.space;
        // The scheme, normalized host and effective port must all match, so "http" and "https" on
        // one host never share an entry.
        if (s.scheme != parts->scheme || s.host != host || s.port != port) {
            continue;
        }
        const std::string prefix = s.spacePath();
        if (path.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        // The longest matching space path wins: with spaces "/" and "/a/", a request for "/a/x"
        // takes "/a/".
        if (!best || prefix.size() > best->space.spacePath().size()) {
            best = &entry;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return *best;
}

}
