/*
 * Sets every edition flag to zero, installs the route table, then gives the program's names,
 * identifier, summary and branding to the console runner, whose result is the exit status.
 */
#include "console/terminal/ConsoleApp.h"
#include "core/ColloquoDelegate.h"
#include "core/Edition.h"
#include "editions/RouteTable.h"
#include "editions/colloquo/ColloquoBranding.h"

// The edition constants of this program, read by the core at run time.
namespace cq {
// Zero here turns off debug logging, because the console runner calls kit::Log::setDebug(cqIsDebug
// != 0).
unsigned char cqIsBranded = 0;
unsigned char cqIsSimulator = 0;
unsigned char cqIsDebug = 0;
}

int main(int argc, char** argv)
{
    cq::RouteTable::install();
    const cq::ColloquoDelegate::EntryPoint entry {
        .programName = "colloquo",
        .bundleName = "Colloquo",
        .displayName = "Colloquo",
        .identifier = "com.colloquo.app",
        .summary = "Read and post on your favourite forums.",
        .branding = cq::colloquo::branding(),
    };
    return console::runConsoleApp(argc, argv, entry);
}
