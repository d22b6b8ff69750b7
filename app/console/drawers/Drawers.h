#pragma once

namespace console {

// The list of the presenter's drawers, registered once before the first
// frame. A new kind of view gets its drawer here, one line each; later
// lines are asked first.
class Drawers {
public:
    static void install();
};

}
