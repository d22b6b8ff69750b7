#pragma once

#include "kit/net/Reachability.h"
#include "kit/ui/AlertView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cq {

// Asks the user, at most once per application version, to rate the program
// in the store, once it has been used on 11 launches or returns over two
// weeks. Each event is counted in the user defaults on the main loop, right
// after the call that reports it returns, so the launch never waits for it.
//
// One shared instance. The events are called on the main loop.
class Nudgewell : public kit::AlertViewDelegate, public std::enable_shared_from_this<Nudgewell> {
public:
    static constexpr const char* kCurrentVersion = "kNudgewellCurrentVersion";
    static constexpr const char* kFirstUseDate = "kNudgewellFirstUseDate";
    static constexpr const char* kUseCount = "kNudgewellUseCount";
    static constexpr const char* kSignificantEventCount = "kNudgewellSignificantEventCount";
    static constexpr const char* kRatedCurrentVersion = "kNudgewellRatedCurrentVersion";
    static constexpr const char* kDeclinedToRate = "kNudgewellDeclinedToRate";
    static constexpr const char* kReminderRequestDate = "kNudgewellReminderRequestDate";

    static constexpr double kDaysUntilPromptSeconds = 14 * 86400.0;
    static constexpr long kUsesUntilPrompt = 10;
    static constexpr double kTimeBeforeReminderSeconds = 7 * 86400.0;

    // The network check's request, whose answer nobody waits for.
    static constexpr const char* kProbeURL = "https://www.platform.example/";
    static constexpr double kProbeTimeoutSeconds = 20;

    // The alert's buttons.
    enum Button { NoThanks = 0, Rate = 1, RemindMeLater = 2 };

    using ReachabilityReader = std::function<std::optional<kit::Reachability::Flags>()>;
    // Seconds since 1970.
    using WallClock = std::function<double()>;

    static std::shared_ptr<Nudgewell> sharedInstance();
    // Drops the instance; the next sharedInstance() makes a new one (tests).
    static void resetShared();

    // A use of the program: its launch, or a return to the foreground.
    // `forumName` names the program in the alert (the display name when
    // absent); without `appId`, the store id, there is nothing to rate and
    // the uses are only counted.
    static void appLaunched(bool canPromptForRating);
    static void appLaunched(bool canPromptForRating, std::optional<std::string> forumName, std::optional<std::string> appId);
    static void appEnteredForeground(bool canPromptForRating, std::optional<std::string> forumName, std::optional<std::string> appId);
    // Stored, but no condition depends on it.
    static void userDidSignificantEvent(bool canPromptForRating);

    const std::optional<std::string>& forumName() const { return forumName_; }
    const std::optional<std::string>& appId() const { return appId_; }

    // Set before the first event.
    void setReachability(ReachabilityReader reader) { reachability_ = std::move(reader); }
    void setWallClock(WallClock clock) { wallClock_ = std::move(clock); }
    // A program that fits the tablet opens the store's reviews; a phone-only
    // one its product page, as the store asked of each.
    void setSupportsTablet(bool supports) { supportsTablet_ = supports; }

    // The store's address for `appId`, escaped as a query value.
    static std::string reviewURL(std::string_view appId, bool productPage);

    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;

    Nudgewell();

private:
    struct Identity {
        std::optional<std::string> forumName;
        std::optional<std::string> appId;
    };
    enum class Event { Use, SignificantEvent };

    void setIdentity(std::optional<std::string> forumName, std::optional<std::string> appId);
    void dispatch(Event event, bool canPromptForRating);
    // Counts, decides and shows the alert.
    void incrementAndRate(Event event, bool canPromptForRating, const Identity& identity);
    // Counts a use or a significant event of the running version; a new
    // version starts every count afresh.
    void increment(Event event);
    // The defaults of a new version, with the counts of its first event.
    void startVersion(const std::string& version, double firstUseDate, long uses, long events);
    bool ratingConditionsHaveBeenMet() const;
    bool connectedToNetwork() const;
    void showRatingAlert(const Identity& identity);

    std::optional<std::string> forumName_;
    std::optional<std::string> appId_;
    ReachabilityReader reachability_;
    WallClock wallClock_;
    bool supportsTablet_ = true;
    std::weak_ptr<kit::AlertView> alert_;
    std::string alertAppId_;
};

}
