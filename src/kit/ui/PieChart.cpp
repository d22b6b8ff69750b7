/*
 * Turns a data source's records into laid-out pie slices. A first pass reads each record's
 * SliceWidth, counting a missing, non-finite or non-positive number as 0, and sums them; a second
 * pass gives each positive record its share of a full turn, starting at `startAngle_` and turning
 * negative when clockwise.
 */
#include "kit/ui/PieChart.h"

#include <cmath>
#include <numbers>

namespace kit {

Color PieChart::defaultFill(int recordIndex)
{
    static const Color kColours[] = { { 0.35, 0.55, 0.85, 1 }, { 0.9, 0.55, 0.2, 1 }, { 0.45, 0.75, 0.35, 1 }, { 0.8, 0.3, 0.35, 1 },
        { 0.6, 0.45, 0.75, 1 } };
    // The absolute value gives negative indexes a colour too; indexes cycle through the five
    // colours, so record 6 gets the second.
    return kColours[static_cast<std::size_t>(std::abs(recordIndex)) % std::size(kColours)];
}

std::vector<PieSlice> PieChart::slices()
{
    auto source = dataSource_.lock();
    if (!source)
        return {};
    const int count = std::max(0, source->numberOfRecordsForPlot(*this));
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(count));
    double total = 0;
    for (int i = 0; i < count; ++i) {
        auto value = source->numberForPlot(*this, PieChartField::SliceWidth, i);
        const double v = value && std::isfinite(*value) && *value > 0 ? *value : 0;
        values.push_back(v);
        total += v;
    }
    std::vector<PieSlice> out;
    // Nothing positive means nothing to divide, so no slices.
    if (!(total > 0))
        return out;
    const double turn = 2 * std::numbers::pi * (direction_ == Direction::CounterClockwise ? 1 : -1);
    double angle = startAngle_;
    for (int i = 0; i < count; ++i) {
        const double value = values[static_cast<std::size_t>(i)];
        if (value <= 0)
            continue;
        PieSlice slice;
        slice.index = i;
        slice.value = value;
        slice.fraction = value / total;
        slice.startAngle = angle;
        // With values 1 and 3, clockwise from 0: the first slice runs from 0 to -π/2, the second
        // from -π/2 to -2π.
        angle += turn * slice.fraction;
        slice.endAngle = angle;
        slice.fill = source->sliceFillForPieChart(*this, i).value_or(defaultFill(i));
        slice.title = source->legendTitleForPieChart(*this, i);
        out.push_back(slice);
    }
    return out;
}

}
