#pragma once

#include "core/ColloquoDelegate.h"

namespace console {

// The entry of both editions on a terminal: reads the command line, sets
// up the device and the edition, launches through the application delegate
// and presents the screens, full screen on a terminal or in line mode,
// until the user quits or the process is told to end. Answers the exit status.
int runConsoleApp(int argc, char** argv, const cq::ColloquoDelegate::EntryPoint& entry);

}
