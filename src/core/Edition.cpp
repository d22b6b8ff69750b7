#include "core/Edition.h"

namespace cq {

// Weak defaults (this build: the branded edition) for programs that define no
// edition of their own, such as the test programs. An entry point's own
// definitions take their place at link time.
[[gnu::weak]] unsigned char cqIsBranded = 1;
[[gnu::weak]] unsigned char cqIsSimulator = 0;
[[gnu::weak]] unsigned char cqIsDebug = 0;

}
