#pragma once

#include <functional>

namespace kit {

// Calendar time in seconds since 1970 (UTC), for time stamps that travel or
// are compared with other devices' stamps. The loop's Clock is monotonic
// and not tied to the calendar; tests pin this one with setWallClock.
double wallClockNow();
// Null restores the system's clock.
void setWallClock(std::function<double()> clock);

}
