#pragma once

#include "kit/ui/Color.h"

#include <optional>
#include <string>

namespace kit {

class PieChart;

// The numbers a pie chart may ask for about one record.
enum class PieChartField { SliceWidth, SliceWidthNormalized, SliceWidthSum };

// What a pie chart asks its data source, record by record. A number that
// is missing, not finite or negative counts as an empty slice.
class PieChartDataSource {
public:
    virtual ~PieChartDataSource() = default;
    virtual int numberOfRecordsForPlot(PieChart& plot) = 0;
    virtual std::optional<double> numberForPlot(PieChart& plot, PieChartField field, int recordIndex) = 0;
    // No answer: the chart's own colour for the record.
    virtual std::optional<Color> sliceFillForPieChart(PieChart& plot, int recordIndex)
    {
        (void)plot, (void)recordIndex;
        return std::nullopt;
    }
    // What the record stands for (a poll's option), for a legend; none by default.
    virtual std::string legendTitleForPieChart(PieChart& plot, int recordIndex)
    {
        (void)plot, (void)recordIndex;
        return {};
    }
};

}
