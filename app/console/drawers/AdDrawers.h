#pragma once

namespace console {

// The ad networks' views draw as a labelled box saying what the view would
// show: no ad network is reached from here.
class AdDrawers {
public:
    // Registers the drawers once for the life of the program.
    static void install();
};

}
