// Alone, cq::lift(2L) is the int overload: after Heavier.cpp in a batch it
// would be the long one.
#include "Light.h"

int lighter() { return cq::lift(2L); }
