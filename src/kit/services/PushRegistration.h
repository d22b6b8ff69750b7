#pragma once

#include "kit/base/Value.h"

#include <functional>
#include <optional>
#include <string>

namespace kit {

// Kinds of remote notification an application asks for.
enum PushType : unsigned {
    PushTypeBadge = 1,
    PushTypeSound = 2,
    PushTypeAlert = 4,
};

// Registration for remote notifications. The application asks once with a
// type mask; the answer, a device token or a failure, arrives later on the
// main loop through the handlers. This platform has no push provider, so a
// real registration fails the way it does on a device without the service.
// Tests and the demo inject a token to take the successful road.
class PushRegistration {
public:
    using TokenHandler = std::function<void(const Bytes& deviceToken)>;
    using FailureHandler = std::function<void(const std::string& errorDescription)>;

    static PushRegistration& shared();
    static void resetShared();

    void setHandlers(TokenHandler onToken, FailureHandler onFailure);

    // Answers through one of the handlers on the main loop.
    void registerForRemoteNotifications(unsigned typeMask);

    // Registrations from now on answer with this token instead of failing.
    void injectToken(Bytes deviceToken);
    void clearInjectedToken();

    int registrationCount() const { return registrationCount_; }
    // The mask of the last registration; 0 before any.
    unsigned lastTypeMask() const { return lastTypeMask_; }

    static const char* unavailableDescription();

private:
    TokenHandler onToken_;
    FailureHandler onFailure_;
    std::optional<Bytes> injectedToken_;
    int registrationCount_ = 0;
    unsigned lastTypeMask_ = 0;
};

}
