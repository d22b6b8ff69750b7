/*
 * Declares the long overload of cq::lift, which returns 2 whatever its argument.
 */
#pragma once

namespace cq {
inline int lift(long) { return 2; }
}
