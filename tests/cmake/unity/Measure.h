/*
 * Declares kit::measure, which takes an int and returns 1, for calls that name kit.
 */
#pragma once

namespace kit {
inline int measure(int) { return 1; }
}
