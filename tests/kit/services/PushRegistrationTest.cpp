/*
 * Checks the shared push-registration singleton. Without an injected token, a registration reports
 * failure through the handler only once the main run loop is drained. An injected token is
 * delivered in the same deferred way until it is cleared. Resetting the singleton before the loop
 * runs still lets the pending failure reach the handlers. The fixture resets both the main loop
 * and the singleton around each test, so queued answers and handlers never carry over between
 * tests.
 */
#include "kit/base/RunLoop.h"
#include "kit/services/PushRegistration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class PushRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both are reset first so that an answer queued by an earlier test cannot fire into this
        // fixture's members.
        kit::RunLoop::resetMain();
        kit::PushRegistration::resetShared();
        // The handlers capture this and write into the fixture's two optionals, which the tests
        // read after draining the loop.
        kit::PushRegistration::shared().setHandlers(
            [this](const kit::Bytes& token) { this->token = token; },
            [this](const std::string& description) { failure = description; });
    }
    void TearDown() override
    {
        kit::PushRegistration::resetShared();
        kit::RunLoop::resetMain();
    }

    std::optional<kit::Bytes> token;
    std::optional<std::string> failure;
};

TEST_F(PushRegistrationTest, RealRegistrationFailsThroughTheCallbackLater)
{
    auto& push = kit::PushRegistration::shared();
    // The three flags OR together to 7, which lastTypeMask reports back below.
    push.registerForRemoteNotifications(kit::PushTypeBadge | kit::PushTypeSound | kit::PushTypeAlert);
    EXPECT_FALSE(failure) << "the answer comes from the loop, not from inside the call";

    kit::RunLoop::main().runUntilIdle();
    EXPECT_EQ(failure, kit::PushRegistration::unavailableDescription());
    EXPECT_FALSE(token);
    EXPECT_EQ(push.lastTypeMask(), 7u);
    EXPECT_EQ(push.registrationCount(), 1);
}

TEST_F(PushRegistrationTest, InjectedTokenIsDelivered)
{
    auto& push = kit::PushRegistration::shared();
    push.injectToken({ 0xde, 0xad, 0xbe, 0xef });
    push.registerForRemoteNotifications(kit::PushTypeAlert);
    kit::RunLoop::main().runUntilIdle();
    EXPECT_EQ(token, (kit::Bytes { 0xde, 0xad, 0xbe, 0xef }));
    EXPECT_FALSE(failure);

    // Once the token is cleared, the next registration takes the failure path again, so the token
    // stays empty and failure is set.
    push.clearInjectedToken();
    token.reset();
    push.registerForRemoteNotifications(kit::PushTypeAlert);
    kit::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(token);
    EXPECT_TRUE(failure);
}

TEST_F(PushRegistrationTest, ResetBeforeTheAnswerIsHarmless)
{
    // The answer is queued on the main loop before the reset, and draining afterwards still
    // delivers the failure to the handlers installed in SetUp.
    kit::PushRegistration::shared().registerForRemoteNotifications(kit::PushTypeBadge);
    kit::PushRegistration::resetShared();
    kit::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(failure);
}

}
