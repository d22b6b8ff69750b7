// As Lighter.cpp, named from the global namespace inside another.
#include "Light.h"

namespace app {
int rooted() { return ::cq::lift(2L); }
}
