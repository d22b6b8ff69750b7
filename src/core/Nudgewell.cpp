#include "core/Nudgewell.h"

#include "kit/base/Bundle.h"
#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/base/SharedInstances.h"
#include "kit/base/URL.h"
#include "kit/base/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/net/Transport.h"
#include "kit/ui/Application.h"

#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>

namespace cq {

namespace {

    constexpr std::string_view kStoreAddress = "itms-apps://apps.store.example";
    constexpr std::string_view kProductPagePath = "/WebObjects/MZStore.woa/wa/viewSoftware?id=APP_ID";
    constexpr std::string_view kReviewsPath = "/WebObjects/MZStore.woa/wa/viewContentsUserReviews"
                                              "?id=APP_ID&onlyLatestVersion=true&pageNumber=0&sortOrdering=1&type=Purple+Software";

    std::mutex& sharedMutex()
    {
        static std::mutex m;
        return m;
    }

    std::shared_ptr<Nudgewell>& sharedSlot()
    {
        static std::shared_ptr<Nudgewell> instance;
        return instance;
    }

    // The events whose counting has not finished, so that a reset can wait
    // for the threads that still use the defaults and the main loop.
    class InFlight {
    public:
        void begin()
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        void end()
        {
            std::lock_guard lock(mutex_);
            if (--count_ == 0)
                idle_.notify_all();
        }
        void waitUntilIdle()
        {
            std::unique_lock lock(mutex_);
            idle_.wait(lock, [this] { return count_ == 0; });
        }

    private:
        std::mutex mutex_;
        std::condition_variable idle_;
        int count_ = 0;
    };

    std::shared_ptr<InFlight> inFlight()
    {
        static auto state = std::make_shared<InFlight>();
        return state;
    }

    double secondsSince1970()
    {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }

    // False when no thread could be made; the work is dropped then.
    bool runOnDetachedThread(Nudgewell::Work work)
    {
        try {
            std::thread(std::move(work)).detach();
            return true;
        } catch (const std::system_error& error) {
            kit::Log::error(std::string("NUDGEWELL could not start its thread: ") + error.what());
            return false;
        }
    }

}

Nudgewell::Nudgewell()
    : reachability_([] { return kit::Reachability::defaultRouteFlags(); })
    , wallClock_(secondsSince1970)
{
}

std::shared_ptr<Nudgewell> Nudgewell::sharedInstance()
{
    // Every read takes the lock too: an unlocked read of the slot races with
    // the thread that fills it.
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<Nudgewell>();
    return slot;
}

void Nudgewell::resetShared()
{
    inFlight()->waitUntilIdle();
    std::shared_ptr<Nudgewell> old;
    {
        std::lock_guard lock(sharedMutex());
        old = std::move(sharedSlot());
    }
}

// ---- Events ---------------------------------------------------------------

void Nudgewell::appLaunched(bool canPromptForRating)
{
    appLaunched(canPromptForRating, std::nullopt, std::nullopt);
}

void Nudgewell::appLaunched(bool canPromptForRating, std::optional<std::string> forumName, std::optional<std::string> appId)
{
    auto instance = sharedInstance();
    instance->setIdentity(std::move(forumName), std::move(appId));
    instance->dispatch(Event::Use, canPromptForRating);
}

void Nudgewell::appEnteredForeground(bool canPromptForRating, std::optional<std::string> forumName, std::optional<std::string> appId)
{
    appLaunched(canPromptForRating, std::move(forumName), std::move(appId));
}

void Nudgewell::userDidSignificantEvent(bool canPromptForRating)
{
    sharedInstance()->dispatch(Event::SignificantEvent, canPromptForRating);
}

void Nudgewell::setIdentity(std::optional<std::string> forumName, std::optional<std::string> appId)
{
    forumName_ = std::move(forumName);
    appId_ = std::move(appId);
}

void Nudgewell::dispatch(Event event, bool canPromptForRating)
{
    // The worker gets its own copy of the names: the main loop may change
    // them while it counts.
    Identity identity { forumName_, appId_ };
    auto state = inFlight();
    state->begin();
    Work work = [self = shared_from_this(), event, canPromptForRating, identity = std::move(identity)] {
        self->incrementAndRate(event, canPromptForRating, identity);
    };
    // The instance is let go before the end is told, so that a reset never
    // leaves it to the worker.
    Work tracked = [state, work = std::move(work)]() mutable {
        work();
        work = nullptr;
        state->end();
    };
    if (executor_)
        executor_(std::move(tracked));
    else if (!runOnDetachedThread(std::move(tracked)))
        state->end();
}

// ---- Counting (worker) ----------------------------------------------------

void Nudgewell::incrementAndRate(Event event, bool canPromptForRating, const Identity& identity)
{
    bool met = false;
    {
        std::lock_guard lock(countingMutex_);
        increment(event);
        met = canPromptForRating && ratingConditionsHaveBeenMet();
    }
    if (!met)
        return;
    if (!identity.appId || identity.appId->empty()) {
        kit::Log::debug("NUDGEWELL No store id; nothing to rate");
        return;
    }
    if (!connectedToNetwork())
        return;
    std::weak_ptr<Nudgewell> weak = weak_from_this();
    kit::RunLoop::main().post([weak, identity] {
        if (auto self = weak.lock())
            self->showRatingAlert(identity);
    });
}

void Nudgewell::increment(Event event)
{
    auto& defaults = kit::UserDefaults::standard();
    std::string version = kit::Bundle::main().bundleVersion();
    std::string tracked = defaults.stringForKey(kCurrentVersion);
    if (defaults.objectForKey(kCurrentVersion).isNil()) {
        tracked = version;
        defaults.setObject(kCurrentVersion, version);
    }
    kit::Log::debug(kit::format("NUDGEWELL Tracking version: %@", { kit::arg(tracked) }));

    if (tracked == version) {
        if (defaults.doubleForKey(kFirstUseDate) == 0)
            defaults.setObject(kFirstUseDate, wallClock_());
        const char* key = event == Event::Use ? kUseCount : kSignificantEventCount;
        auto count = defaults.integerForKey(key) + 1;
        defaults.setObject(key, count);
        if (event == Event::Use)
            kit::Log::debug(kit::format("NUDGEWELL Use count: %@", { kit::arg(static_cast<long long>(count)) }));
    } else if (event == Event::Use) {
        startVersion(version, wallClock_(), 1, 0);
    } else {
        startVersion(version, 0.0, 0, 1);
    }
    defaults.synchronize();
}

void Nudgewell::startVersion(const std::string& version, double firstUseDate, long uses, long events)
{
    auto& defaults = kit::UserDefaults::standard();
    defaults.setObject(kCurrentVersion, version);
    defaults.setObject(kFirstUseDate, firstUseDate);
    defaults.setObject(kUseCount, uses);
    defaults.setObject(kSignificantEventCount, events);
    defaults.setObject(kRatedCurrentVersion, false);
    defaults.setObject(kDeclinedToRate, false);
    defaults.setObject(kReminderRequestDate, 0.0);
}

bool Nudgewell::ratingConditionsHaveBeenMet() const
{
    auto& defaults = kit::UserDefaults::standard();
    double now = wallClock_();
    // An unset first use date is no first use: it does not count as long ago.
    double firstUse = defaults.doubleForKey(kFirstUseDate);
    if (firstUse == 0 || now - firstUse < kDaysUntilPromptSeconds)
        return false;
    if (defaults.integerForKey(kUseCount) <= kUsesUntilPrompt)
        return false;
    if (defaults.boolForKey(kDeclinedToRate) || defaults.boolForKey(kRatedCurrentVersion))
        return false;
    double reminder = defaults.doubleForKey(kReminderRequestDate);
    return reminder == 0 || now - reminder >= kTimeBeforeReminderSeconds;
}

bool Nudgewell::connectedToNetwork() const
{
    auto flags = reachability_ ? reachability_() : std::nullopt;
    if (!flags) {
        kit::Log::warning("Error. Could not recover network reachability flags");
        return false;
    }

    // Nobody waits for the answer; the transports run on the main loop.
    kit::TransportRequest probe;
    probe.url = kProbeURL;
    probe.timeoutSeconds = kProbeTimeoutSeconds;
    probe.method = kit::HttpMethod::Get;
    kit::RunLoop::main().post([probe = std::move(probe)]() mutable {
        probe.userAgent = kit::HttpClient::userAgent();
        kit::TransportHandlers ignore;
        ignore.progress = [](std::uint64_t, std::uint64_t) { };
        ignore.done = [](kit::TransportResult) { };
        kit::HttpClient::shared().transport()->start(std::move(probe), std::move(ignore));
    });

    // A cellular route counts even when it has to be brought up first; an
    // unreachable one never does.
    return flags->reachable && (!flags->connectionRequired || flags->transientConnection);
}

// ---- Alert (main loop) ----------------------------------------------------

void Nudgewell::showRatingAlert(const Identity& identity)
{
    if (auto shown = alert_.lock(); shown && shown->isVisible())
        return;
    {
        // The user may have answered an alert since the worker decided.
        std::lock_guard lock(countingMutex_);
        if (!ratingConditionsHaveBeenMet())
            return;
    }

    std::string name = identity.forumName.value_or(kit::Bundle::main().displayName());
    std::string rate = kit::format(kit::localized("Rate %@"), { kit::arg(name) });
    std::string message = kit::format(kit::localized("Thanks for using %@. If you enjoy using it, would you mind taking a moment to rate it? "
                                                     "It won't take more than a minute. Tap \"No Thanks\" to disable this prompt for this version."),
        { kit::arg(name) });
    auto alert = kit::AlertView::make(rate, std::move(message), weak_from_this(), kit::localized("No Thanks"),
        { rate, kit::localized("Remind Me Later") });
    alertAppId_ = identity.appId.value_or("");
    alert_ = alert;
    alert->show();
}

void Nudgewell::alertViewClickedButtonAtIndex(kit::AlertView&, int buttonIndex)
{
    auto& defaults = kit::UserDefaults::standard();
    std::lock_guard lock(countingMutex_);
    switch (buttonIndex) {
    case NoThanks:
        defaults.setObject(kDeclinedToRate, true);
        defaults.synchronize();
        break;
    case Rate: {
        defaults.setObject(kRatedCurrentVersion, true);
        defaults.synchronize();
        kit::Application::shared().openURL(reviewURL(alertAppId_, !supportsTablet_));
        break;
    }
    case RemindMeLater:
        defaults.setObject(kReminderRequestDate, wallClock_());
        defaults.synchronize();
        break;
    default:
        break;
    }
}

std::string Nudgewell::reviewURL(std::string_view appId, bool productPage)
{
    std::string url(kStoreAddress);
    std::string_view path = productPage ? kProductPagePath : kReviewsPath;
    auto at = path.find("APP_ID");
    url.append(path.substr(0, at));
    url.append(kit::escapeQueryComponent(appId));
    url.append(path.substr(at + 6));
    return url;
}

namespace {
    [[maybe_unused]] const bool kResetRegistered = kit::SharedInstances::add(kit::SharedInstances::Tier::System, [] { Nudgewell::resetShared(); });
}

}
