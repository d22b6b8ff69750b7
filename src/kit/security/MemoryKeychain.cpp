/*
 * Keeps passwords in a map keyed by (service, account) for the life of the object and answers each
 * Keychain call from it. While the failing flag is set, every call returns the same failure and
 * leaves the map alone.
 */
#include "kit/security/MemoryKeychain.h"

namespace kit {

namespace {
    const char* const kFailure = "The keychain is not available";
}

void MemoryKeychain::setFailing(bool failing)
{
    failing_ = failing;
}

KeychainResult MemoryKeychain::password(const std::string& service, const std::string& account)
{
    if (failing_) {
        return KeychainResult::failure(kFailure);
    }
    // An absent pair answers missing rather than an empty secret.
    auto it = items_.find({ service, account });
    if (it == items_.end()) {
        return KeychainResult::missing();
    }
    KeychainResult result;
    result.secret = it->second;
    return result;
}

KeychainResult MemoryKeychain::setPassword(const std::string& service, const std::string& account, const std::string& secret)
{
    if (failing_) {
        return KeychainResult::failure(kFailure);
    }
    // Storing an existing pair overwrites its secret, so no duplicate entry is made.
    items_[{ service, account }] = secret;
    return KeychainResult::success();
}

KeychainResult MemoryKeychain::deletePassword(const std::string& service, const std::string& account)
{
    if (failing_) {
        return KeychainResult::failure(kFailure);
    }
    // erase returns the number removed, 0 or 1, and 0 answers missing.
    return items_.erase({ service, account }) ? KeychainResult::success() : KeychainResult::missing();
}

KeychainResult MemoryKeychain::accounts(const std::string& service)
{
    if (failing_) {
        return KeychainResult::failure(kFailure);
    }
    KeychainResult result;
    // The map is ordered by (service, account), so one service's accounts come out sorted by
    // account and without repeats.
    for (const auto& [key, secret] : items_) {
        if (key.first == service) {
            result.accounts.push_back(key.second);
        }
    }
    return result;
}

}
