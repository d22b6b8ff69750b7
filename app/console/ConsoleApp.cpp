/*
 * Starts the console program. It parses options and sets bundle info, branding, debug logging and
 * device traits, then runs the main run loop with either a line console or a full-screen curses
 * console, over one Presenter and one ColloquoDelegate. Lifecycle signals pass background,
 * foreground and terminate to the delegate and the screen. quit ends the loop, after which the
 * console stops and any captured log is printed.
 */
#include "console/ConsoleApp.h"

#include "console/AdDrawers.h"
#include "console/ConsoleOptions.h"
#include "console/CursesConsole.h"
#include "console/LineConsole.h"
#include "console/Presenter.h"

#include "core/Branding.h"
#include "core/Edition.h"
#include "core/LifecycleSignals.h"
#include "kit/base/Bundle.h"
#include "kit/base/Device.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/base/Text.h"
#include "kit/services/PushRegistration.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace console {

namespace {

int lineWidth(const ConsoleOptions& options)
{
    // The width comes from the options when positive, else from COLUMNS when it is a whole number
    // from 20 to 1000, else 80. For example, COLUMNS=12 gives 80.
    if (options.width > 0)
        return options.width;
    if (const char* columns = std::getenv("COLUMNS")) {
        int n = 0;
        const std::string_view text(columns);
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec == std::errc() && end == text.data() + text.size() && n >= 20 && n <= 1000)
            return n;
    }
    return 80;
}

// There is no push provider here; CQ_DEVICE_TOKEN (hexadecimal) stands in
// for the token a device would be given, so the demo takes the push road.
void injectDeviceTokenFromEnvironment()
{
    const char* text = std::getenv("CQ_DEVICE_TOKEN");
    if (!text || !*text)
        return;
    const std::string_view hex(text);
    kit::Bytes token;
    // Reads the string as pairs of hex digits and stops at the first bad pair; an odd length
    // leaves one digit over.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int high = kit::hexDigitValue(hex[i]);
        const int low = kit::hexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            break;
        token.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    // The whole string must have been read, so "AZ" (empty token) and "ABC" (one byte for three
    // digits) are both refused with a warning.
    if (token.empty() || token.size() * 2 != hex.size()) {
        kit::Log::warning("CQ_DEVICE_TOKEN is not hexadecimal; ignored.");
        return;
    }
    kit::PushRegistration::shared().injectToken(std::move(token));
}

}

int runConsoleApp(int argc, char** argv, const cq::ColloquoDelegate::EntryPoint& entry)
{
    ConsoleOptions options;
    // Skips argv[0], the program name.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    kit::Bundle::main().setInfo(entry.bundleName, entry.displayName, entry.identifier);
    auto parsed = options.parse(entry.programName, entry.summary,
        "(" + entry.displayName + ") " + kit::Bundle::main().shortVersion(), arguments);
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    // An exit status set by parsing ends the program here, after its output is printed and before
    // anything starts.
    if (parsed.exitStatus)
        return *parsed.exitStatus;

    kit::Log::setDebug(cq::cqIsDebug != 0);
    cq::Branding::setCurrent(entry.branding);
    injectDeviceTokenFromEnvironment();
    auto& device = kit::Device::current();
    device.idiom = options.idiom;
    device.orientation = options.orientation;

    // Line mode is used when asked for, or when stdin or stdout is not a terminal.
    const bool lineMode = options.line || !::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO);
    // Log lines would tear the full screen; they are shown when it closes.
    std::string log;
    if (!lineMode)
        kit::Log::captureTo(&log);

    AdDrawers::install();
    Presenter presenter;
    auto delegate = std::make_shared<cq::ColloquoDelegate>();
    auto& loop = kit::RunLoop::main();
    std::unique_ptr<LineConsole> lines;
    std::unique_ptr<CursesConsole> screen;
    bool quitting = false;
    auto quit = [&] {
        // The flag makes quit run once, so applicationWillTerminate is not sent twice when a
        // signal and the console both quit.
        if (quitting)
            return;
        quitting = true;
        delegate->applicationWillTerminate();
        loop.quit();
    };
    cq::LifecycleSignals signals({
        .background = [&] {
            // Going to the background tells the delegate before the screen suspends; coming back
            // resumes the screen before telling the delegate.
            delegate->applicationDidEnterBackground();
            if (screen)
                screen->suspend();
        },
        .foreground = [&] {
            if (screen)
                screen->resume();
            delegate->applicationWillEnterForeground();
        },
        .terminate = quit,
    });

    if (lineMode) {
        presenter.setColumns(lineWidth(options));
        lines = std::make_unique<LineConsole>(presenter, quit);
        lines->start();
    } else {
        screen = std::make_unique<CursesConsole>(presenter, quit);
        screen->start();
    }
    // Launch is sent after the console has started, and run blocks until quit stops the loop.
    delegate->didFinishLaunchingWithOptions(kit::Value::object());
    loop.run();

    if (screen)
        screen->stop();
    if (lines)
        lines->stop();
    if (!lineMode) {
        // Capture ends before the log is printed to stderr, once the screen has closed.
        kit::Log::captureTo(nullptr);
        std::fputs(log.c_str(), stderr);
    }
    return 0;
}

}
