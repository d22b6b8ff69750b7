#pragma once

#include "kit/base/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// The platform's application object as far as the system uses it.
class Application : public Object {
public:
    // Posted by the application delegate when the program returns to the
    // foreground, for the screens that react to it themselves.
    static constexpr const char* kWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";

    static Application& shared();
    // Tests start each case afresh.
    static void resetShared();

    int iconBadgeNumber() const { return badge_; }
    void setIconBadgeNumber(int n) { badge_ = n; }

    // The network activity indicator shows while any request runs: each
    // request begins and ends once, and an end never goes below zero.
    void beginNetworkActivity() { ++activity_; }
    void endNetworkActivity();
    bool isNetworkActivityIndicatorVisible() const { return activity_ > 0; }
    int networkActivityCount() const { return activity_; }

    // The general pasteboard (text and URL, as the system used it). The
    // presenter hands what is copied on to the user's clipboard.
    const std::string& pasteboardString() const { return pasteString_; }
    void setPasteboardString(std::string s);
    const std::string& pasteboardURL() const { return pasteURL_; }
    void setPasteboardURL(std::string url);

    // Hands a URL to the system (browser, mail, store): the URL is recorded
    // and given to the opener the presenter installed. Answers false for
    // text without a scheme, or when the opener could not open it; true
    // without an opener (tests).
    bool openURL(const std::string& url);
    // The platform's side of openURL and of the pasteboard.
    using URLOpener = std::function<bool(const std::string& url)>;
    void setURLOpener(URLOpener opener) { opener_ = std::move(opener); }
    using PasteboardWriter = std::function<void(const std::string& text)>;
    void setPasteboardWriter(PasteboardWriter writer) { pasteboardWriter_ = std::move(writer); }
    bool canOpenURL(const std::string& url) const;
    const std::vector<std::string>& openedURLs() const { return opened_; }

    // A short note about what just happened that needs no answer ("Message
    // sent."), as the platform's screen reader announces it; the presenter
    // shows it where it shows such notes. Each is recorded.
    void announce(const std::string& text);
    using Announcer = std::function<void(const std::string& text)>;
    void setAnnouncer(Announcer announcer) { announcer_ = std::move(announcer); }
    const std::vector<std::string>& announcements() const { return announced_; }

    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool on) { idleTimerDisabled_ = on; }

private:
    int badge_ = 0;
    int activity_ = 0;
    std::string pasteString_;
    std::string pasteURL_;
    std::vector<std::string> opened_;
    URLOpener opener_;
    PasteboardWriter pasteboardWriter_;
    Announcer announcer_;
    std::vector<std::string> announced_;
    bool statusBarHidden_ = false;
    bool idleTimerDisabled_ = false;
};

}
