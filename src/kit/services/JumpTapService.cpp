/*
 * Holds one process-wide ad service record, made on first use of shared and dropped by resetShared
 * through the Services tier of SharedInstances. initializeAdService records its flag and publisher
 * id and logs the start.
 */
#include "kit/services/JumpTapService.h"

#include "kit/base/Log.h"
#include "kit/base/SharedInstances.h"

#include <memory>

namespace kit {

namespace {

    std::unique_ptr<JumpTapService>& sharedSlot()
    {
        static std::unique_ptr<JumpTapService> service;
        return service;
    }

}

JumpTapService& JumpTapService::shared()
{
    auto& slot = sharedSlot();
    if (!slot) {
        slot = std::make_unique<JumpTapService>();
    }
    return *slot;
}

void JumpTapService::resetShared()
{
    sharedSlot().reset();
}

void JumpTapService::initializeAdService(bool enabled, std::string publisherId)
{
    // started_ is set even when enabled is false, and a second call overwrites both values.
    started_ = true;
    enabled_ = enabled;
    publisherId_ = std::move(publisherId);
    Log::debug("JumpTap ad service started for publisher " + publisherId_);
}

namespace {
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Services, [] { JumpTapService::resetShared(); });
}

}
