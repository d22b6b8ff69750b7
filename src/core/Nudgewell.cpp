/*
 * Counts uses of the running application version in the user defaults and, once enough time and
 * uses have passed, shows a rating alert that can open the store. The static event calls record
 * the forum name and store id on the shared instance and post the counting to the main loop.
 * There, increment() updates the counts, ratingConditionsHaveBeenMet() reads them and a
 * reachability check sends a probe request. showRatingAlert() then shows the alert, whose buttons
 * write the outcome back to the defaults. The store id travels with each posted event and is kept
 * in alertAppId_ for the button handler.
 */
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

namespace cq {

namespace {

    constexpr std::string_view kStoreAddress = "itms-apps://apps.store.example";
    constexpr std::string_view kProductPagePath = "/WebObjects/MZStore.woa/wa/viewSoftware?id=APP_ID";
    constexpr std::string_view kReviewsPath = "/WebObjects/MZStore.woa/wa/viewContentsUserReviews"
                                              "?id=APP_ID&onlyLatestVersion=true&pageNumber=0&sortOrdering=1&type=Purple+Software";

    std::shared_ptr<Nudgewell>& sharedSlot()
    {
        static std::shared_ptr<Nudgewell> instance;
        return instance;
    }

    double secondsSince1970()
    {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }

}

// The defaults read the route's flags and the system clock; tests replace both through the
// setters.
Nudgewell::Nudgewell()
    : reachability_([] { return kit::Reachability::defaultRouteFlags(); })
    , wallClock_(secondsSince1970)
{
}

std::shared_ptr<Nudgewell> Nudgewell::sharedInstance()
{
    auto& slot = sharedSlot();
    // Made lazily on first use; after resetShared() the next call makes a fresh instance with the
    // default clock and reachability.
    if (!slot)
        slot = std::make_shared<Nudgewell>();
    return slot;
}

void Nudgewell::resetShared()
{
    sharedSlot().reset();
}

// ---- Events ---------------------------------------------------------------

void Nudgewell::appLaunched(bool canPromptForRating)
{
    appLaunched(canPromptForRating, std::nullopt, std::nullopt);
}

void Nudgewell::appLaunched(bool canPromptForRating, std::optional<std::string> forumName, std::optional<std::string> appId)
{
    auto instance = sharedInstance();
    // Each launch replaces the identity, so a launch without names clears those of an earlier
    // launch.
    instance->setIdentity(std::move(forumName), std::move(appId));
    instance->dispatch(Event::Use, canPromptForRating);
}

void Nudgewell::appEnteredForeground(bool canPromptForRating, std::optional<std::string> forumName, std::optional<std::string> appId)
{
    // A return to the foreground is counted exactly like a launch.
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
    // Counted later on the loop, with the names as they are now.
    std::weak_ptr<Nudgewell> weak = weak_from_this();
    // The weak link lets an instance that was reset in the meantime drop the posted event instead
    // of counting it.
    kit::RunLoop::main().post([weak, event, canPromptForRating, identity = Identity { forumName_, appId_ }] {
        if (auto self = weak.lock())
            self->incrementAndRate(event, canPromptForRating, identity);
    });
}

// ---- Counting ---------------------------------------------------------------

void Nudgewell::incrementAndRate(Event event, bool canPromptForRating, const Identity& identity)
{
    increment(event);
    // The count always happens; only the prompt depends on the flag and on the conditions.
    if (!canPromptForRating || !ratingConditionsHaveBeenMet())
        return;
    if (!identity.appId || identity.appId->empty()) {
        kit::Log::debug("NUDGEWELL No store id; nothing to rate");
        return;
    }
    // Checked last, since it also sends a probe request.
    if (!connectedToNetwork())
        return;
    showRatingAlert(identity);
}

void Nudgewell::increment(Event event)
{
    auto& defaults = kit::UserDefaults::standard();
    std::string version = kit::Bundle::main().bundleVersion();
    std::string tracked = defaults.stringForKey(kCurrentVersion);
    // On the first event ever, the running version becomes the tracked one, so this event counts
    // under it instead of starting a version.
    if (defaults.objectForKey(kCurrentVersion).isNil()) {
        tracked = version;
        defaults.setObject(kCurrentVersion, version);
    }
    kit::Log::debug(kit::format("NUDGEWELL Tracking version: %@", { kit::arg(tracked) }));

    if (tracked == version) {
        // The first use date is stamped by the first event of this version, whichever kind it is.
        if (defaults.doubleForKey(kFirstUseDate) == 0)
            defaults.setObject(kFirstUseDate, wallClock_());
        const char* key = event == Event::Use ? kUseCount : kSignificantEventCount;
        auto count = defaults.integerForKey(key) + 1;
        defaults.setObject(key, count);
        if (event == Event::Use)
            kit::Log::debug(kit::format("NUDGEWELL Use count: %@", { kit::arg(static_cast<long long>(count)) }));
    } else if (event == Event::Use) {
        // Example: after an update, a launch starts the new version at 1 use with now as first
        // use; a significant event starts it at 0 uses, 1 event and no first use date, which the
        // next event stamps.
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
    // Rated, declined and reminder state belong to one version, so each new version may prompt
    // again.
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
    // Example: with first use 15 days ago, 11 uses and no decline, rating or reminder, the
    // conditions hold; exactly 10 uses do not.
    if (firstUse == 0 || now - firstUse < kDaysUntilPromptSeconds)
        return false;
    if (defaults.integerForKey(kUseCount) <= kUsesUntilPrompt)
        return false;
    if (defaults.boolForKey(kDeclinedToRate) || defaults.boolForKey(kRatedCurrentVersion))
        return false;
    double reminder = defaults.doubleForKey(kReminderRequestDate);
    // A reminder postpones the prompt by 7 days from the tap on Remind Me Later.
    return reminder == 0 || now - reminder >= kTimeBeforeReminderSeconds;
}

bool Nudgewell::connectedToNetwork() const
{
    // No reader, or no flags from it, counts as offline.
    auto flags = reachability_ ? reachability_() : std::nullopt;
    if (!flags) {
        kit::Log::warning("Error. Could not recover network reachability flags");
        return false;
    }

    // Nobody waits for the answer.
    kit::TransportRequest probe;
    probe.url = kProbeURL;
    probe.timeoutSeconds = kProbeTimeoutSeconds;
    probe.method = kit::HttpMethod::Get;
    probe.userAgent = kit::HttpClient::userAgent();
    kit::TransportHandlers ignore;
    ignore.progress = [](std::uint64_t, std::uint64_t) { };
    ignore.done = [](kit::TransportResult) { };
    // The probe goes out on every check that has flags, whatever they say, and its outcome changes
    // nothing here.
    kit::HttpClient::shared().transport()->start(std::move(probe), std::move(ignore));

    // A cellular route counts even when it has to be brought up first; an
    // unreachable one never does.
    return flags->reachable && (!flags->connectionRequired || flags->transientConnection);
}

// ---- Alert (main loop) ----------------------------------------------------

void Nudgewell::showRatingAlert(const Identity& identity)
{
    // Only one alert at a time: a visible earlier one blocks a second.
    if (auto shown = alert_.lock(); shown && shown->isVisible())
        return;

    std::string name = identity.forumName.value_or(kit::Bundle::main().displayName());
    std::string rate = kit::format(kit::localized("Rate %@"), { kit::arg(name) });
    std::string message = kit::format(kit::localized("Thanks for using %@. If you enjoy using it, would you mind taking a moment to rate it? "
                                                     "It won't take more than a minute. Tap \"No Thanks\" to disable this prompt for this version."),
        { kit::arg(name) });
    auto alert = kit::AlertView::make(rate, std::move(message), weak_from_this(), kit::localized("No Thanks"),
        { rate, kit::localized("Remind Me Later") });
    // Kept for the button handler, which receives only the alert, so the store opens for the id of
    // the alert that was shown.
    alertAppId_ = identity.appId.value_or("");
    alert_ = alert;
    alert->show();
}

void Nudgewell::alertViewClickedButtonAtIndex(kit::AlertView&, int buttonIndex)
{
    auto& defaults = kit::UserDefaults::standard();
    switch (buttonIndex) {
    case NoThanks:
        defaults.setObject(kDeclinedToRate, true);
        defaults.synchronize();
        break;
    case Rate: {
        // Rated only once the store's page really opened; otherwise the
        // prompt comes again in its time.
        if (kit::Application::shared().openURL(reviewURL(alertAppId_, !supportsTablet_))) {
            defaults.setObject(kRatedCurrentVersion, true);
            defaults.synchronize();
        }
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
    // APP_ID marks where the escaped id goes, and 6 is that marker's length. Example: id 123 gives
    // the store address followed by the path with id=123.
    auto at = path.find("APP_ID");
    url.append(path.substr(0, at));
    url.append(kit::escapeQueryComponent(appId));
    url.append(path.substr(at + 6));
    return url;
}

namespace {
    // Registers resetShared() with the kit's shared-instance reset list at the system tier when
    // the program's statics are initialized.
    [[maybe_unused]] const bool kResetRegistered = kit::SharedInstances::add(kit::SharedInstances::Tier::System, [] { Nudgewell::resetShared(); });
}

}
