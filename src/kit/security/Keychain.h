#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kit {

enum class KeychainStatus { Success, NotFound, Error };

// The answer of a keychain call. "Not found" and "error" differ: a missing
// item is an answer, a keychain that could not be asked is not.
struct KeychainResult {
    KeychainStatus status = KeychainStatus::Success;
    std::string secret;                 // get
    std::vector<std::string> accounts;  // list, sorted
    std::string message;                // the error's text

    bool ok() const { return status == KeychainStatus::Success; }
    bool notFound() const { return status == KeychainStatus::NotFound; }
    bool failed() const { return status == KeychainStatus::Error; }

    static KeychainResult success() { return {}; }
    static KeychainResult missing() { return KeychainResult { KeychainStatus::NotFound, {}, {}, {} }; }
    static KeychainResult failure(std::string message)
    {
        return KeychainResult { KeychainStatus::Error, {}, {}, std::move(message) };
    }
};

// Generic passwords keyed by (service, account). Never kept in a clear-text file.
class Keychain {
public:
    virtual ~Keychain() = default;

    virtual KeychainResult password(const std::string& service, const std::string& account) = 0;
    // Stores or replaces.
    virtual KeychainResult setPassword(const std::string& service, const std::string& account,
        const std::string& secret) = 0;
    // NotFound when there was nothing to delete.
    virtual KeychainResult deletePassword(const std::string& service, const std::string& account) = 0;
    // The accounts that hold a password for the service.
    virtual KeychainResult accounts(const std::string& service) = 0;
    virtual std::string backendName() const = 0;

    // The process's keychain: the desktop's Secret Service when one answers
    // on the session bus with an unlocked default collection, else an
    // in-memory store (credentials then last for the process only; one
    // warning says so). CQ_KEYCHAIN=memory chooses the memory store.
    static std::shared_ptr<Keychain> shared();
    static void setShared(std::shared_ptr<Keychain> keychain);
    static void resetShared();
};

}
