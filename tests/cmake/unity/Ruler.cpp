/*
 * Without kit in scope, measure(3) finds the file-local long overload, so ruler() returns 2.
 */
#include "Measure.h"

namespace {
int measure(long) { return 2; }
}

int ruler() { return measure(3); }
