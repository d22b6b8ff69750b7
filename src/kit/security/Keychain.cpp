/*
 * Chooses the process's keychain on the first call to shared() and keeps it in a function-local
 * slot. setShared replaces it, and resetShared empties it so the next shared() chooses again. That
 * new choice logs the warning again if no Secret Service answers.
 */
#include "kit/security/Keychain.h"

#include "kit/base/Log.h"
#include "kit/base/SharedInstances.h"
#include "kit/security/MemoryKeychain.h"
#include "kit/security/SecretServiceKeychain.h"

#include <cstdlib>
#include <string_view>

namespace kit {

namespace {

    std::shared_ptr<Keychain>& sharedSlot()
    {
        static std::shared_ptr<Keychain> slot;
        return slot;
    }

    std::shared_ptr<Keychain> choose()
    {
        const char* choice = std::getenv("CQ_KEYCHAIN");
        // Only the exact value "memory" skips the Secret Service. Any other value, or none, tries
        // the Secret Service first.
        const bool memoryOnly = choice && std::string_view(choice) == "memory";
        if (!memoryOnly) {
            std::string why;
            if (auto service = SecretServiceKeychain::connect(&why)) {
                return service;
            }
            Log::warning("No Secret Service answers (" + why
                + "); passwords are kept in memory and last only until the program ends.");
        }
        return std::make_shared<MemoryKeychain>();
    }

}

std::shared_ptr<Keychain> Keychain::shared()
{
    auto& slot = sharedSlot();
    if (!slot) {
        slot = choose();
    }
    return slot;
}

void Keychain::setShared(std::shared_ptr<Keychain> keychain)
{
    sharedSlot() = std::move(keychain);
}

void Keychain::resetShared()
{
    setShared(nullptr);
}

namespace {
    // Registers resetShared with the Services tier of SharedInstances.
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Services, [] { Keychain::resetShared(); });
}

}
