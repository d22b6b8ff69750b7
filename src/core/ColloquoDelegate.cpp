/*
 * Receives the platform's lifecycle callbacks and hands each one to the single
 * ColloquoApplication; the only thing the delegate keeps is the window it takes at launch. At
 * launch it first routes the push registration's two answers back into itself through a weak
 * pointer, then runs the edition's branding, and only then lets the application launch. The
 * foreground callback also posts the platform's will-enter-foreground notification, after the
 * application has handled the event.
 */
#include "core/ColloquoDelegate.h"

#include "core/ColloquoApplication.h"
#include "core/Edition.h"
#include "kit/base/NotificationCenter.h"
#include "kit/ui/Application.h"
#include "kit/base/Bundle.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/services/PushRegistration.h"
#include "kit/ui/Window.h"

namespace cq {

bool ColloquoDelegate::didFinishLaunchingWithOptions(const kit::Value& launchOptions)
{
    // Keeps the shared window, which window() returns from here on.
    window_ = kit::Window::shared();
    // The platform answers a push registration through the delegate.
    std::weak_ptr<kit::Object> weak = weak_from_this();
    kit::PushRegistration::shared().setHandlers(
        [weak](const kit::Bytes& token) {
            // The lock yields a kit::Object pointer; casting it back holds because the weak
            // pointer was taken from this delegate.
            if (auto self = std::static_pointer_cast<ColloquoDelegate>(weak.lock()))
                self->didRegisterForRemoteNotificationsWithDeviceToken(token);
        },
        [weak](const std::string& errorDescription) {
            if (auto self = std::static_pointer_cast<ColloquoDelegate>(weak.lock()))
                self->didFailToRegisterForRemoteNotificationsWithError(errorDescription);
        });

    // The edition's branding runs before any launch road starts.
    brandingMenuInit();
    return ColloquoApplication::application().didFinishLaunchingWithOptions(launchOptions);
}

void ColloquoDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const kit::Bytes& deviceToken)
{
    ColloquoApplication::application().didRegisterForRemoteNotificationsWithDeviceToken(deviceToken);
}

void ColloquoDelegate::didFailToRegisterForRemoteNotificationsWithError(const std::string& errorDescription)
{
    ColloquoApplication::application().didFailToRegisterForRemoteNotificationsWithError(errorDescription);
}

bool ColloquoDelegate::handleOpenURL(const std::string& url)
{
    return ColloquoApplication::application().handleOpenURL(url);
}

void ColloquoDelegate::applicationDidEnterBackground()
{
    ColloquoApplication::application().didEnterBackground();
}

void ColloquoDelegate::applicationWillEnterForeground()
{
    // The application handles the foreground first, so whatever listens for the notification
    // posted next sees the state left after that.
    ColloquoApplication::application().willEnterForeground();
    // The forum shell and the launcher refresh themselves on this.
    kit::NotificationCenter::defaultCenter().post(kit::Application::kWillEnterForegroundNotification);
}

void ColloquoDelegate::applicationWillTerminate()
{
    ColloquoApplication::application().willTerminate();
}

}
