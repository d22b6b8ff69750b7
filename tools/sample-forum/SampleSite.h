#pragma once

#include "SampleDatabase.h"

#include <memory>
#include <string>

namespace sample {

// One forum that the server's plug-in serves, at a base path of its own
// ("/forum", "/garden"). Each forum has its own database built from the
// fixture, so what is written on one never shows on another; the first one
// is the main forum.
struct SampleSite {
    std::string path;
    // A script run on this forum's database after the fixture, to give it
    // content of its own ("fixture/sites/<overlay>.sql"); empty for none.
    std::string overlay;
    // Made at start for the main forum, on first use for the others.
    std::unique_ptr<SampleDatabase> database;
};

}
