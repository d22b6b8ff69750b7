#pragma once

namespace cqtest {

// Drops every process-wide instance (they come back fresh on their next use)
// and chooses the branded edition, as each test case starts and ends.
void resetProcessState();

}
