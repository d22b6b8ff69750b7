#include "kit/base/WallClock.h"

#include <chrono>
#include <utility>

namespace kit {

namespace {

    std::function<double()>& override()
    {
        static std::function<double()> clock;
        return clock;
    }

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
