/*
 * Declares cq::Home, whose rooms member starts at 3 in each newly built object.
 */
#pragma once

namespace cq {
class Home {
public:
    int rooms = 3;
};
}
