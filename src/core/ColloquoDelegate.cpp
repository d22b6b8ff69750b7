#include "core/ColloquoDelegate.h"

#include "core/ColloquoApplication.h"
#include "core/Edition.h"
#include "core/LifecycleSignals.h"
#include "kit/base/Bundle.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/services/PushRegistration.h"
#include "kit/ui/Window.h"

#include <cstdio>

namespace cq {

ColloquoDelegate::CommandLine ColloquoDelegate::parseCommandLine(const EntryPoint& entry,
    const std::vector<std::string_view>& arguments)
{
    const std::string& name = entry.programName;
    auto usageError = [&](std::string problem) {
        return CommandLine { 1, {},
            name + ": " + problem + "\nTry '" + name + " --help' for more information.\n" };
    };

    bool optionsEnded = false;
    for (std::string_view argument : arguments) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || argument.empty() || argument.front() != '-' || argument == "-")
            return usageError("extra operand '" + std::string(argument) + "'");
        if (argument == "-h" || argument == "--help") {
            std::string usage = "Usage: " + name + " [OPTION]...\n" + entry.summary + "\n\n"
                + "  -h, --help     display this help and exit\n"
                + "  -V, --version  output version information and exit\n\n"
                + "The environment variables CQ_CENTRAL_URL, CQ_BRANDED_FORUM_URL,\n"
                + "CQ_BRANDED_FORUM_ID, CQ_BRANDED_APP_ID, CQ_FACEBOOK_APP_ID,\n"
                + "CQ_AFFILIATE_HOST and CQ_STATIC_MAP_URL replace the built-in\n"
                + "service addresses and the branded forum's identity.\n";
            return CommandLine { 0, std::move(usage), {} };
        }
        if (argument == "-V" || argument == "--version")
            return CommandLine { 0, name + " (" + entry.displayName + ") " + kit::Bundle::main().shortVersion() + "\n", {} };
        if (argument.starts_with("--"))
            return usageError("unrecognized option '" + std::string(argument) + "'");
        return usageError("invalid option -- '" + std::string(argument.substr(1, 1)) + "'");
    }
    return {};
}

int ColloquoDelegate::applicationMain(int argc, char** argv, const EntryPoint& entry)
{
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    auto command = parseCommandLine(entry, arguments);
    std::fputs(command.out.c_str(), stdout);
    std::fputs(command.err.c_str(), stderr);
    if (command.exitStatus)
        return *command.exitStatus;

    kit::Bundle::main().setInfo(entry.bundleName, entry.displayName, entry.identifier);
    kit::Log::setDebug(cqIsDebug != 0);
    Branding::setCurrent(entry.branding);

    auto delegate = std::make_shared<ColloquoDelegate>();
    auto& loop = kit::RunLoop::main();
    LifecycleSignals signals({
        .background = [&] { delegate->applicationDidEnterBackground(); },
        .foreground = [&] { delegate->applicationWillEnterForeground(); },
        .terminate = [&] {
            delegate->applicationWillTerminate();
            loop.quit();
        },
    });
    delegate->didFinishLaunchingWithOptions(kit::Value::object());
    loop.run();
    return 0;
}

bool ColloquoDelegate::didFinishLaunchingWithOptions(const kit::Value& launchOptions)
{
    window_ = kit::Window::shared();
    // The platform answers a push registration through the delegate.
    std::weak_ptr<kit::Object> weak = weak_from_this();
    kit::PushRegistration::shared().setHandlers(
        [weak](const kit::Bytes& token) {
            if (auto self = std::static_pointer_cast<ColloquoDelegate>(weak.lock()))
                self->didRegisterForRemoteNotificationsWithDeviceToken(token);
        },
        [weak](const std::string& errorDescription) {
            if (auto self = std::static_pointer_cast<ColloquoDelegate>(weak.lock()))
                self->didFailToRegisterForRemoteNotificationsWithError(errorDescription);
        });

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
    ColloquoApplication::application().willEnterForeground();
}

void ColloquoDelegate::applicationWillTerminate()
{
    ColloquoApplication::application().willTerminate();
}

}
