#include "support/ProcessState.h"

#include "core/Edition.h"
#include "editions/RouteTable.h"
#include "kit/base/SharedInstances.h"

namespace cqtest {

void resetProcessState()
{
    kit::SharedInstances::resetAll();
    cq::cqIsBranded = 1;
    cq::cqIsSimulator = 0;
    cq::cqIsDebug = 0;
    // The application takes its routes from the table, as at the entry points.
    cq::RouteTable::install();
}

}
