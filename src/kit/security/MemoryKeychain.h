#pragma once

#include "kit/security/Keychain.h"

#include <map>
#include <utility>

namespace kit {

// Passwords held for the life of the process: the stand-in for tests and
// for desktops without a Secret Service.
class MemoryKeychain : public Keychain {
public:
    KeychainResult password(const std::string& service, const std::string& account) override;
    KeychainResult setPassword(const std::string& service, const std::string& account, const std::string& secret) override;
    KeychainResult deletePassword(const std::string& service, const std::string& account) override;
    KeychainResult accounts(const std::string& service) override;
    std::string backendName() const override { return "memory"; }

    // Makes every call answer an error until switched off, so that callers'
    // handling of a failing keychain can be tested.
    void setFailing(bool failing);

private:
    std::map<std::pair<std::string, std::string>, std::string> items_;
    bool failing_ = false;
};

}
