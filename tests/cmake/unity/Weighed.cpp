/*
 * Calls Heavy.h's long overload of cq::lift with 3L, so weighed() returns 2.
 */
#include "Heavy.h"

int weighed() { return cq::lift(3L); }
