/*
 * Measures text in terminal columns. width adds up each decoded code point's columns and scales
 * the sum by points per column; a value that is not positive becomes 1. wrapColumns wraps with a
 * one-point measurer, so its widths equal columns.
 */
#include "console/CellMeasurer.h"

#include "kit/base/Text.h"

namespace console {

CellMeasurer::CellMeasurer(double pointsPerColumn)
    : pointsPerColumn_(pointsPerColumn > 0 ? pointsPerColumn : 1)
{
}

double CellMeasurer::width(std::string_view text, const kit::Font&) const
{
    int cols = 0;
    for (const auto& g : kit::decodeUtf8(text))
        cols += columns(g.cp);
    return cols * pointsPerColumn_;
}

std::vector<std::string> CellMeasurer::wrapColumns(std::string_view text, int columns)
{
    static const CellMeasurer unit(1);
    return unit.wrap(text, kit::Font::system(17), columns > 0 ? columns : 1);
}

}
