#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kit {

// The page-view tracker. Nothing leaves the machine: every call is recorded,
// for tests, and written to the debug log.
class AnalyticsTracker {
public:
    struct PageView {
        std::string accountID;
        std::string path;
        // Slot -> (name, value), as set when the view was tracked.
        std::map<int, std::pair<std::string, std::string>> variables;
    };

    static AnalyticsTracker& shared();
    static void resetShared();

    void start(std::string accountID, int dispatchPeriodSeconds);
    void stop();
    bool running() const { return running_; }
    const std::string& accountID() const { return accountID_; }
    int dispatchPeriodSeconds() const { return dispatchPeriod_; }

    // Slots 1 to 5. False when not running or the slot is out of range.
    bool setCustomVariable(int index, std::string name, std::string value);
    // False when not running.
    bool trackPageview(std::string path);

    const std::vector<PageView>& pageViews() const { return pageViews_; }
    const std::map<int, std::pair<std::string, std::string>>& customVariables() const { return variables_; }
    int startCount() const { return startCount_; }
    int stopCount() const { return stopCount_; }

private:
    bool running_ = false;
    std::string accountID_;
    int dispatchPeriod_ = 0;
    std::map<int, std::pair<std::string, std::string>> variables_;
    std::vector<PageView> pageViews_;
    int startCount_ = 0;
    int stopCount_ = 0;
};

}
