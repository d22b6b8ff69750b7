/*
 * Declares the int overload of cq::lift, which returns 1, and a long argument converts to it.
 */
#pragma once

namespace cq {
inline int lift(int) { return 1; }
}
