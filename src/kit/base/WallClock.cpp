/*
 * Returns calendar seconds since the epoch from the system clock unless setWallClock has put a
 * replacement function in a function-local slot. A Base-tier shared reset clears that slot.
 */
#include "kit/base/WallClock.h"

#include "kit/base/SharedInstances.h"

#include <chrono>
#include <utility>

namespace kit {

namespace {

    std::function<double()>& override()
    {
        static std::function<double()> clock;
        return clock;
    }

    [[maybe_unused]] const bool kResetRegistered = SharedInstances::add(SharedInstances::Tier::Base, [] { override() = nullptr; });

}

double wallClockNow()
{
    if (const auto& clock = override()) {
        return clock();
    }
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void setWallClock(std::function<double()> clock)
{
    override() = std::move(clock);
}

}
