#pragma once

#include "kit/ui/Navigator.h"

#include <string>

namespace cq {

// One URL route of a screen, as the launch maps it.
struct RouteEntry {
    std::string pattern;
    kit::RouteKind kind = kit::RouteKind::New;
    // The platform's transition number (1: flip from the left).
    int transition = 0;
    // Makes the screen; empty while the screen is not built.
    kit::Navigator::Factory factory;
};

}
