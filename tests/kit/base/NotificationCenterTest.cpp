/*
 * Checks the default NotificationCenter. Observers registered by name are called synchronously, in
 * registration order, with the posted object and userInfo. Each registration lives as long as its
 * ObserverToken and is removed when the token is destroyed, reset or assigned over. A removal
 * during a delivery takes effect at once, while observers added during a delivery wait for the
 * next post. The fixture resets the default center before and after each test.
 */
#include "kit/base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>

using kit::Notification;
using kit::NotificationCenter;
using kit::ObserverToken;

namespace {

class NotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override { NotificationCenter::resetDefault(); }
    void TearDown() override { NotificationCenter::resetDefault(); }
    NotificationCenter& center() { return NotificationCenter::defaultCenter(); }
};

}

TEST_F(NotificationCenterTest, DeliversSynchronouslyInRegistrationOrderToMatchingNamesOnly)
{
    std::vector<std::string> calls;
    ObserverToken a = center().addObserver("setCounts", [&](const Notification& n) {
        // The integer 3 under "pm" reads back as the text "3" through stringValue.
        calls.push_back("a:" + n.object.stringValue() + ":" + n.userInfo["pm"].stringValue());
    });
    ObserverToken other = center().addObserver("refreshThread", [&](const Notification&) { calls.push_back("other"); });
    ObserverToken b = center().addObserver("setCounts", [&](const Notification& n) { calls.push_back("b:" + n.name); });

    center().post("setCounts", "obj", kit::Value::object().set("pm", 3));
    EXPECT_EQ(calls, (std::vector<std::string> { "a:obj:3", "b:setCounts" }));
    // Only the two "setCounts" observers count; the "refreshThread" one does not.
    EXPECT_EQ(center().observerCount("setCounts"), 2u);
}

TEST_F(NotificationCenterTest, AnObserverRemovedDuringADeliveryIsNotCalledInIt)
{
    std::vector<std::string> calls;
    std::optional<ObserverToken> second;
    ObserverToken first = center().addObserver("n", [&](const Notification&) {
        calls.push_back("first");
        // Resetting the optional destroys second's token in the middle of the delivery, so second
        // is skipped though it was registered when the post began.
        second.reset();
    });
    second = center().addObserver("n", [&](const Notification&) { calls.push_back("second"); });
    ObserverToken third = center().addObserver("n", [&](const Notification&) { calls.push_back("third"); });

    center().post("n");
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "third" }));
    EXPECT_EQ(center().observerCount("n"), 2u);
}

TEST_F(NotificationCenterTest, AnObserverMayRemoveItselfAndAddOthersThatWaitForTheNextPost)
{
    std::vector<std::string> calls;
    std::vector<ObserverToken> added;
    ObserverToken self;
    self = center().addObserver("n", [&](const Notification&) {
        calls.push_back("self");
        // The new token is kept in added; a dropped token would remove the observer at once.
        added.push_back(center().addObserver("n", [&](const Notification&) { calls.push_back("added"); }));
        self.reset(); // destroys the handler that is running right now
    });
    center().post("n");
    EXPECT_EQ(calls, (std::vector<std::string> { "self" }));
    center().post("n");
    // The second post reaches only the added observer, since self removed itself.
    EXPECT_EQ(calls, (std::vector<std::string> { "self", "added" }));
}

TEST_F(NotificationCenterTest, TokensRemoveTheirObserverWhenDestroyedOrMovedOver)
{
    int calls = 0;
    {
        ObserverToken t = center().addObserver("n", [&](const Notification&) { ++calls; });
        // The move hands the registration to moved, so the post calls once and the observer goes
        // when moved leaves scope.
        ObserverToken moved = std::move(t);
        center().post("n");
    }
    center().post("n");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center().observerCount("n"), 0u);

    ObserverToken t = center().addObserver("n", [&](const Notification&) { ++calls; });
    // Assigning a new token over t removes the "n" registration.
    t = center().addObserver("m", [&](const Notification&) { ++calls; });
    EXPECT_EQ(center().observerCount("n"), 0u);
    NotificationCenter::resetDefault(); // a token outliving its center is harmless
}
