#pragma once

#include "kit/ui/Geometry.h"

#include <memory>

namespace kit {

class View;

// One finger on the screen, as the table and its delegate see it: where it
// is, in the coordinates of the view that received it, and the innermost
// view under it (a cell's label, a button).
struct Touch {
    Point location;
    std::weak_ptr<View> view;
    int tapCount = 1;
};

struct TouchEvent {
    double timestamp = 0;
};

}
