#pragma once

namespace bench {

// The program's preferences and store live in a home of the benchmark's
// own, removed when the benchmark ends; once for the whole run.
void usePrivateHome();

}
