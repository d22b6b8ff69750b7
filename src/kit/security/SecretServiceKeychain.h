#pragma once

#include "kit/security/Keychain.h"

#include <memory>
#include <string>

struct _SecretService;

namespace kit {

// Generic passwords in the desktop's Secret Service (libsecret), one item
// per (service, account) in the default collection.
class SecretServiceKeychain : public Keychain {
public:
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
    std::string backendName() const override { return "secret-service"; }

private:
    explicit SecretServiceKeychain(_SecretService* service);
    _SecretService* service_;
};

}
