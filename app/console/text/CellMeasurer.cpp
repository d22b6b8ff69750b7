/*
 * Counts every code point's advance as its columns times a fixed number of points, so the kit's
 * wrapping counts terminal cells.
 */
#include "console/text/CellMeasurer.h"

namespace console {

CellMeasurer::CellMeasurer(double pointsPerColumn)
    : pointsPerColumn_(pointsPerColumn > 0 ? pointsPerColumn : 1)
{
}

double CellMeasurer::advance(char32_t cp, const kit::Font&) const
{
    return columns(cp) * pointsPerColumn_;
}

std::vector<std::string> CellMeasurer::wrapColumns(std::string_view text, int columns)
{
    static const CellMeasurer unit(1);
    return unit.wrap(text, kit::Font::system(17), columns > 0 ? columns : 1);
}

}
