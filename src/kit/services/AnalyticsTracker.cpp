/*
 * Keeps one process-wide tracker, created on first use of shared and dropped by resetShared, which
 * SharedInstances calls in its Services tier. start and stop bracket a session. While it runs,
 * variables set in slots 1 to 5 are copied into each recorded page view, and each accepted call is
 * written to the debug log.
 */
#include "kit/services/AnalyticsTracker.h"

#include "kit/base/Localization.h"
#include "kit/base/Log.h"
#include "kit/base/SharedInstances.h"

#include <memory>

namespace kit {

namespace {

std::unique_ptr<AnalyticsTracker>& slot()
{
    static std::unique_ptr<AnalyticsTracker> instance;
    return instance;
}

}

AnalyticsTracker& AnalyticsTracker::shared()
{
    auto& instance = slot();
    if (!instance)
        instance = std::make_unique<AnalyticsTracker>();
    return *instance;
}

void AnalyticsTracker::resetShared()
{
    slot().reset();
}

void AnalyticsTracker::start(std::string accountID, int dispatchPeriodSeconds)
{
    running_ = true;
    accountID_ = std::move(accountID);
    dispatchPeriod_ = dispatchPeriodSeconds;
    // Variables from an earlier session are cleared, but page views recorded before are kept
    // across start and stop.
    variables_.clear();
    ++startCount_;
    Log::debug(format("Analytics: started %@, dispatch every %d s", { arg(accountID_), arg(dispatchPeriodSeconds) }));
}

void AnalyticsTracker::stop()
{
    // Stopping when not running changes nothing, so stopCount_ counts only real stops.
    if (!running_)
        return;
    running_ = false;
    ++stopCount_;
    Log::debug(format("Analytics: stopped %@", { arg(accountID_) }));
    accountID_.clear();
    variables_.clear();
}

bool AnalyticsTracker::setCustomVariable(int index, std::string name, std::string value)
{
    if (!running_ || index < 1 || index > 5)
        return false;
    Log::debug(format("Analytics: variable %d %@ = %@", { arg(index), arg(name), arg(value) }));
    // Setting a slot again replaces its name and value.
    variables_[index] = { std::move(name), std::move(value) };
    return true;
}

bool AnalyticsTracker::trackPageview(std::string path)
{
    if (!running_)
        return false;
    Log::debug(format("Analytics: page view %@", { arg(path) }));
    // The view gets a copy of the variables as they are now, so later changes do not alter it.
    pageViews_.push_back({ accountID_, std::move(path), variables_ });
    return true;
}

namespace {
    // Registered during static initialisation so SharedInstances can drop the shared tracker in
    // its Services tier.
    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Services, [] { AnalyticsTracker::resetShared(); });
}

}
