#pragma once

#include "core/Branding.h"
#include "kit/base/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class Window;
}

namespace cq {

// The platform's application delegate: it receives the lifecycle callbacks
// and forwards each to ColloquoApplication. The console presenter's entry
// (app/console) creates it and drives it from the main loop.
class ColloquoDelegate : public kit::Object {
public:
    // What an entry point tells the shared start about its edition.
    struct EntryPoint {
        std::string programName; // the executable, for usage and errors
        std::string bundleName;
        std::string displayName;
        std::string identifier;
        std::string summary; // one line for --help
        Branding branding;
    };

    const std::shared_ptr<kit::Window>& window() const { return window_; }

    // Calls the edition's branding, then launches. Always true. The delegate
    // must be held by a shared pointer: push registration answers through it.
    bool didFinishLaunchingWithOptions(const kit::Value& launchOptions);
    void didRegisterForRemoteNotificationsWithDeviceToken(const kit::Bytes& deviceToken);
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& errorDescription);
    bool handleOpenURL(const std::string& url);
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();

private:
    std::shared_ptr<kit::Window> window_;
};

}
