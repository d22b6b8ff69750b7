#pragma once

#include "kit/security/Keychain.h"
#include "kit/security/MemoryKeychain.h"

#include <memory>
#include <string>

struct _SecretService;

namespace kit {

// Generic passwords in the desktop's Secret Service (libsecret), one item
// per (service, account) in the default collection.
//
// The client never prompts: an unlock prompt may never be answered (a
// locked screen, no prompter at all) and would hold the whole program. Each
// call is bounded in time and asks only for what needs no prompt; a locked
// collection or item, or a service that does not answer in time, makes the
// keychain fall back to memory for the rest of the run, with one warning.
class SecretServiceKeychain : public Keychain {
public:
    // How long one call may take before it is given up.
    static constexpr double kCallSeconds = 3.0;

    // The keychain when a Secret Service answers on the session bus with an
    // unlocked default collection; nullptr with `why` set otherwise.
    static std::shared_ptr<SecretServiceKeychain> connect(std::string* why = nullptr);

    ~SecretServiceKeychain() override;
    SecretServiceKeychain(const SecretServiceKeychain&) = delete;
    SecretServiceKeychain& operator=(const SecretServiceKeychain&) = delete;

    KeychainResult password(const std::string& service, const std::string& account) override;
    KeychainResult setPassword(const std::string& service, const std::string& account, const std::string& secret) override;
    KeychainResult deletePassword(const std::string& service, const std::string& account) override;
    KeychainResult accounts(const std::string& service) override;
    std::string backendName() const override { return fallenBack_ ? "memory" : "secret-service"; }
    // Whether the service stopped answering (or locked) and memory serves instead.
    bool hasFallenBack() const { return fallenBack_; }

private:
    explicit SecretServiceKeychain(_SecretService* service);
    // Warns once and serves from memory from now on; answers the memory's result.
    void fallBack(const std::string& why);

    _SecretService* service_;
    bool fallenBack_ = false;
    MemoryKeychain fallback_;
};

}
