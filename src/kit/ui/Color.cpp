/*
 * Compares, clamps and prints RGBA colours.
 */
#include "kit/ui/Color.h"

#include "kit/ui/Geometry.h"

#include <algorithm>
#include <cmath>

namespace kit {

bool Color::operator==(const Color& o) const
{
    // A tolerance of 0.001 per component lets computed values match written ones.
    auto near = [](double x, double y) { return std::fabs(x - y) < 0.001; };
    return near(r, o.r) && near(g, o.g) && near(b, o.b) && near(a, o.a);
}

Color Color::clamped() const
{
    // NaN becomes 0; other values are pinned into 0 to 1.
    auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    return { unit(r), unit(g), unit(b), unit(a) };
}

std::string Color::describe() const
{
    // Colour components are scaled to 0..255 and rounded: 2/3 gives 170.
    auto c = [](double v) { return std::to_string(static_cast<int>(std::lround(v * 255))); };
    return "rgba(" + c(r) + "," + c(g) + "," + c(b) + "," + formatNumber(a) + ")";
}

}
