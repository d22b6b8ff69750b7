/*
 * Calls Heavy.h's long overload of cq::lift with 2L, so heavier() returns 2.
 */
#include "Heavy.h"

int heavier() { return cq::lift(2L); }
