/*
 * Turns numbers and the geometry structs into short text for descriptions, with trailing zeros
 * dropped.
 */
#include "kit/ui/Geometry.h"

#include <cmath>
#include <cstdio>

namespace kit {

std::string formatNumber(double v)
{
    if (v == 0) return "0"; // also turns -0 into 0
    char buf[64];
    // Four decimals, then trimmed: 12 ends as "12", 0.5 as "0.5"; -0.00001 prints "-0.0000", trims
    // to "-0", and is returned as "0".
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string describe(const Rect& r)
{
    return "(" + formatNumber(r.x) + ", " + formatNumber(r.y) + ", " + formatNumber(r.width) + ", " + formatNumber(r.height) + ")";
}

std::string describe(const Size& s)
{
    return "(" + formatNumber(s.width) + ", " + formatNumber(s.height) + ")";
}

std::string describe(const Point& p)
{
    return "(" + formatNumber(p.x) + ", " + formatNumber(p.y) + ")";
}

}
