/*
 * Keeps one registration object per process, made on first use, and answers each registration
 * later on the main run loop. registerForRemoteNotifications counts the call and keeps its mask.
 * It then posts a task that hands the injected token to the token handler or, with no token, the
 * fixed unavailable text to the failure handler. The SharedInstances entry at the end lets a reset
 * drop the instance.
 */
#include "kit/services/PushRegistration.h"

#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/base/SharedInstances.h"

#include <memory>

namespace kit {

namespace {

std::unique_ptr<PushRegistration>& slot()
{
    static std::unique_ptr<PushRegistration> instance;
    return instance;
}

}

PushRegistration& PushRegistration::shared()
{
    auto& instance = slot();
    // Made on first use, so a call after resetShared yields a fresh instance with no handlers, no
    // token and a zero count.
    if (!instance)
        instance = std::make_unique<PushRegistration>();
    return *instance;
}

void PushRegistration::resetShared()
{
    slot().reset();
}

const char* PushRegistration::unavailableDescription()
{
    return "Remote notifications are not supported on this platform.";
}

void PushRegistration::setHandlers(TokenHandler onToken, FailureHandler onFailure)
{
    onToken_ = std::move(onToken);
    onFailure_ = std::move(onFailure);
}

void PushRegistration::injectToken(Bytes deviceToken)
{
    injectedToken_ = std::move(deviceToken);
}

void PushRegistration::clearInjectedToken()
{
    injectedToken_.reset();
}

void PushRegistration::registerForRemoteNotifications(unsigned typeMask)
{
    ++registrationCount_;
    lastTypeMask_ = typeMask;
    Log::debug("Push: registering for remote notifications");
    // The handlers are copied so that a reset before the answer cannot leave
    // the task with a dangling registration.
    auto onToken = onToken_;
    auto onFailure = onFailure_;
    // The token is captured when the task is posted, so injecting or clearing one later changes
    // only later registrations; with no matching handler the task does nothing.
    RunLoop::main().post([onToken, onFailure, token = injectedToken_] {
        if (token) {
            if (onToken)
                onToken(*token);
        } else if (onFailure) {
            onFailure(unavailableDescription());
        }
    });
}

namespace {
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Services, [] { PushRegistration::resetShared(); });
}

}
