/*
 * Starts the Slatewise console program: the edition flags below are set, the route table is
 * installed, and the command line goes to runConsoleApp with an entry point naming the program and
 * its branding; its result is the exit status.
 */
#include "console/terminal/ConsoleApp.h"
#include "core/ColloquoDelegate.h"
#include "core/Edition.h"
#include "editions/RouteTable.h"
#include "editions/slatewise/SlatewiseBranding.h"

// The edition constants of this program, read by the core at run time.
namespace cq {
unsigned char cqIsBranded = 1;
unsigned char cqIsSimulator = 0;
unsigned char cqIsDebug = 0;
}

int main(int argc, char** argv)
{
    cq::RouteTable::install();
    const cq::ColloquoDelegate::EntryPoint entry {
        .programName = "slatewise",
        .bundleName = "Slatewise",
        .displayName = "Slatewise",
        .identifier = "com.colloquo.slatewise",
        .summary = "Read and post on the Slatewise forum.",
        .branding = cq::slatewise::branding(),
    };
    return console::runConsoleApp(argc, argv, entry);
}
