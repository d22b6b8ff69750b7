#include "console/terminal/ConsoleApp.h"

#include "console/terminal/ConsoleOptions.h"
#include "console/terminal/CursesConsole.h"
#include "console/terminal/LineConsole.h"
#include "console/terminal/LogFile.h"
#include "console/terminal/TerminalDescriptors.h"
#include "console/terminal/TerminalHandOff.h"
#include "console/pictures/PictureModes.h"
#include "console/presenter/Presenter.h"
#include "console/terminal/UnsentTextFile.h"
#include "console/terminal/UrlOpener.h"

#include "core/Branding.h"
#include "core/Edition.h"
#include "core/LifecycleSignals.h"
#include "kit/base/Bundle.h"
#include "kit/base/Device.h"
#include "kit/base/Base64.h"
#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/RunLoop.h"
#include "kit/base/Text.h"
#include "kit/services/PushRegistration.h"
#include "kit/services/SocialSession.h"
#include "kit/image/ImageDecoder.h"
#include "kit/ui/Application.h"
#include "kit/ui/ImageLoader.h"
#include "kit/ui/MailComposeViewController.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/Window.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <unistd.h>

namespace console {

namespace {

int lineWidth(const ConsoleOptions& options)
{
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
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int high = kit::hexDigitValue(hex[i]);
        const int low = kit::hexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            break;
        token.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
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
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    kit::Bundle::main().setInfo(entry.bundleName, entry.displayName, entry.identifier);
    auto parsed = options.parse(entry.programName, entry.summary,
        "(" + entry.displayName + ") " + kit::Bundle::main().shortVersion(), arguments);
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    if (parsed.exitStatus)
        return *parsed.exitStatus;

    kit::Log::setDebug(cq::cqIsDebug != 0);
    cq::Branding::setCurrent(entry.branding);
    injectDeviceTokenFromEnvironment();
    auto& device = kit::Device::current();
    device.idiom = options.idiom;
    device.orientation = options.orientation;
    device.position = options.position;
    // The console draws no view in place of the keyboard: dates are typed.
    device.customInputViews = false;

    const char* term = std::getenv("TERM");
    const auto terminal = options.terminal(::isatty(STDIN_FILENO), ::isatty(STDOUT_FILENO), term, std::getenv("NO_COLOR"));
    bool lineMode = terminal.lineMode;
    if (!terminal.note.empty())
        std::fprintf(stderr, "%s: %s\n", entry.programName.c_str(), terminal.note.c_str());
    const char* runNote = std::getenv("CQ_RUN_NOTE");
    PictureModes::setInlinePictures(options.inlinePictures(std::getenv("CQ_INLINE_PICTURES")));

    Presenter presenter;
    auto delegate = std::make_shared<cq::ColloquoDelegate>();
    auto& loop = kit::RunLoop::main();
    std::unique_ptr<LineConsole> lines;
    std::unique_ptr<CursesConsole> screen;
    bool quitting = false;
    auto quit = [&] {
        if (quitting)
            return;
        quitting = true;
        delegate->applicationWillTerminate();
        loop.quit();
    };
    const auto stateDir = kit::Bundle::main().stateDir();
    // Ended from outside (a hang-up, a termination request, the terminal
    // gone), with no one to ask: what was typed and not sent goes to a file.
    bool savedUnsent = false;
    auto hangUp = [&] {
        if (!std::exchange(savedUnsent, true) && !quitting) {
            if (auto texts = TypedTextGuard(presenter).heldAnywhere(); !texts.empty()) {
                std::string error;
                if (auto path = UnsentTextFile::save(texts, stateDir, error))
                    kit::Log::warning("The text not sent yet (" + TypedTextGuard::describe(texts) + ") is saved in " + path->string());
                else
                    kit::Log::error("The text not sent yet (" + TypedTextGuard::describe(texts) + ") could not be saved: " + error);
            }
        }
        quit();
    };
    cq::LifecycleSignals signals({
        .background = [&] {
            delegate->applicationDidEnterBackground();
            if (screen)
                screen->suspend();
        },
        .foreground = [&] {
            if (screen)
                screen->resume();
            delegate->applicationWillEnterForeground();
        },
        .terminate = hangUp,
        // Ctrl-C asks first while typed text is not sent yet.
        .interrupt = [&] {
            if (screen)
                screen->interrupt();
            else if (lines)
                lines->interrupt();
            else
                quit();
        },
    });

    const auto logPath = stateDir / (entry.programName + ".log");
    TerminalDescriptors descriptors;
    if (!lineMode) {
        CursesConsole::Options screenOptions;
        screenOptions.colours = terminal.colours;
        screenOptions.note = runNote ? runNote : "";
        screenOptions.logPath = logPath.string();
        screenOptions.output = descriptors.screen();
        screenOptions.hungUp = hangUp;
        screen = std::make_unique<CursesConsole>(presenter, quit, screenOptions);
        if (screen->start()) {
            // The launch holds the screen for a moment before the first frame.
            screen->showLaunch(entry.displayName);
        } else {
            screen.reset();
            std::fprintf(stderr, "%s: cannot drive this terminal (TERM=%s); line mode (type help for the commands)\n",
                entry.programName.c_str(), term);
            lineMode = true;
        }
    }
    // Lines on standard error would tear the full screen: there, problems
    // show in the status line, and everything goes to the log file.
    LogFile log({
        .path = logPath,
        .toStandardError = lineMode,
        .onProblem = screen ? std::function<void(const std::string&)>([&screen](const std::string& message) {
            if (screen)
                screen->showMessage(message);
        })
                            : nullptr,
    });
    // Nor may anything else write there: what libraries and the programs
    // started say goes to the log.
    if (screen && descriptors.hasScreen())
        descriptors.divert(log.isOpen() ? log.descriptor() : -1);
    // Programs that need the terminal get it while the console steps aside:
    // in full screen, or where lines are typed at a terminal.
    std::unique_ptr<TerminalHandOff> handOff;
    if (screen || (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO))) {
        handOff = std::make_unique<TerminalHandOff>(TerminalHandOff::Console {
            .stepAside = [&] {
                if (screen)
                    screen->stepAside();
                else if (lines)
                    lines->stepAside();
            },
            .comeBack = [&] {
                if (screen)
                    screen->comeBack();
                else if (lines)
                    lines->comeBack();
            },
        });
    }
    UrlOpener opener({ .terminal = handOff.get(), .output = log.isOpen() ? log.descriptor() : -1 });

    // The platform's services: the user's browser, and the terminal's clipboard.
    auto& application = kit::Application::shared();
    application.setURLOpener([&presenter, &opener](const std::string& url) {
        return opener.open(url, [&presenter](const UrlOpener::Result& result) { presenter.notify(result.message); });
    });
    // Mail goes to the user's mail program; a share to the network's web page.
    kit::MailComposeViewController::setHandOff([&presenter, &opener](const std::string& url, kit::MailComposeViewController::Handed handed) {
        opener.openMail(url, [&presenter, handed = std::move(handed)](const UrlOpener::Result& result) {
            presenter.notify(result.message);
            if (result.state == UrlOpener::Result::State::Opened)
                handed(std::nullopt);
            else if (result.state == UrlOpener::Result::State::Failed)
                handed(result.message);
        });
    });
    kit::SocialSession::setURLOpener([](const std::string& url) { return kit::Application::shared().openURL(url); });
    // What a screen says has happened ("Message sent.").
    application.setAnnouncer([&presenter](const std::string& text) { presenter.notify(text); });
    // A picture saved from the photo browser lands in a folder: say which file.
    auto saved = kit::NotificationCenter::defaultCenter().addObserver(kit::PhotoAlbum::kDidSaveNotification,
        [&presenter](const kit::Notification& n) { presenter.notify("saved the picture as " + n.object.stringValue()); });
    const bool fullScreen = !lineMode;
    application.setPasteboardWriter([&presenter, &screen, fullScreen](const std::string& text) {
        if (!fullScreen) {
            presenter.notify("copied: " + text);
            return;
        }
        // OSC 52: the terminal puts it on the clipboard (where it allows that).
        if (screen)
            screen->writeSequence("\x1b]52;c;" + kit::base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) + "\x07");
        presenter.notify("copied to the clipboard through the terminal: " + text);
    });

    if (lineMode) {
        presenter.setColumns(lineWidth(options));
        lines = std::make_unique<LineConsole>(presenter, quit);
        lines->start();
        if (runNote && *runNote)
            std::fprintf(stdout, "%s\n", runNote);
    }
    // Text saved at the last hang-up is named once, where the user looks.
    if (const std::string note = UnsentTextFile::takeNote(stateDir); !note.empty()) {
        kit::Log::info(note);
        presenter.notify(note);
    }
        delegate->didFinishLaunchingWithOptions(kit::Value::object());
    loop.run();

    application.setURLOpener(nullptr);
    application.setPasteboardWriter(nullptr);
    application.setAnnouncer(nullptr);
    kit::MailComposeViewController::setHandOff(nullptr);
    kit::SocialSession::setURLOpener(nullptr);
    // A program that still has the terminal ends with this one.
    if (handOff)
        handOff->end();
    if (screen)
        screen->stop();
    // What is said from here on reaches the terminal again.
    descriptors.restore();
    if (lines)
        lines->stop();
    UrlOpener::reap();
    // The screens go now, while the navigator and the hubs their
    // destructors reach are still there (process-wide ones end after main).
    kit::Window::resetShared();
    // So do those the navigator keeps for its shared routes (the launcher,
    // the directory and the forums opened from it): ended with the process,
    // their destructors would reach the navigator as it is being destroyed.
    kit::Navigator::resetGlobal();
    // The picture workers end before the statics they reach (the image
    // library among them) do, after main.
    kit::ImageLoader::shared()->decoder()->stop();
    return 0;
}

}
