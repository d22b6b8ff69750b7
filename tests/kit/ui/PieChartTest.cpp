/*
 * Tests PieChart slicing and drawing. Numbers answers record counts, values and fills from
 * vectors. PieChart::slices turns the usable positive values into angle ranges that share one full
 * turn from the start angle, in the chosen direction. An XYGraph holding the chart draws it to a
 * PNG, either directly or through a GraphHostingView.
 */
#include "kit/image/Image.h"
#include "kit/ui/GraphHostingView.h"
#include "kit/ui/PieChart.h"
#include "kit/ui/XYGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace {

using kit::Color;
using kit::PieChart;
using kit::PieChartField;

// Records from a list; a missing number is nullopt.
struct Numbers : kit::PieChartDataSource {
    // One entry per record; nullopt stands for a record with no number.
    std::vector<std::optional<double>> values;
    std::vector<Color> fills;

    int numberOfRecordsForPlot(PieChart&) override { return static_cast<int>(values.size()); }
    std::optional<double> numberForPlot(PieChart&, PieChartField field, int index) override
    {
        // The chart asks for the slice width field only.
        EXPECT_EQ(field, PieChartField::SliceWidth);
        return values[static_cast<std::size_t>(index)];
    }
    std::optional<Color> sliceFillForPieChart(PieChart&, int index) override
    {
        // Records past the end of fills get nullopt, so the chart uses defaultFill for them.
        if (static_cast<std::size_t>(index) < fills.size())
            return fills[static_cast<std::size_t>(index)];
        return std::nullopt;
    }
};

constexpr double kPi = std::numbers::pi;

TEST(PieChartTest, SlicesShareTheTurnFromTheStartAngleInTheirDirection)
{
    auto numbers = std::make_shared<Numbers>();
    // Only 1, 1 and 2 count, so the total is 4: a quarter, a quarter and a half. Counter-clockwise
    // from pi/4, slice 0 ends at pi/4 + pi/2, the slice for index 2 starts there, and the slice
    // for index 6 ends a full turn after the start.
    numbers->values = { 1.0, std::nullopt, 1.0, 0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), 2.0 };
    // Green belongs to record 1, which makes no slice, so it is never drawn; the third fill goes
    // to record 2.
    numbers->fills = { Color::red(), Color::green(), { 1.1, 0.1, 0.1, 1 } };
    PieChart pie;
    pie.setDataSource(numbers);
    pie.setStartAngle(kPi / 4);
    pie.setSliceDirection(PieChart::Direction::CounterClockwise);

    auto slices = pie.slices();
    ASSERT_EQ(slices.size(), 3u) << "missing, empty, negative and unreadable values make no slice";
    EXPECT_EQ(slices[0].index, 0);
    EXPECT_DOUBLE_EQ(slices[0].startAngle, kPi / 4);
    EXPECT_DOUBLE_EQ(slices[0].endAngle, kPi / 4 + kPi / 2);
    EXPECT_EQ(slices[1].index, 2);
    EXPECT_DOUBLE_EQ(slices[1].startAngle, kPi / 4 + kPi / 2);
    EXPECT_DOUBLE_EQ(slices[1].fraction, 0.25);
    EXPECT_EQ(slices[2].index, 6);
    EXPECT_DOUBLE_EQ(slices[2].endAngle, kPi / 4 + 2 * kPi);
    EXPECT_EQ(slices[0].fill, Color::red());
    EXPECT_EQ(slices[1].fill, Color({ 1.1, 0.1, 0.1, 1 })) << "the fill is kept as given; drawing clamps it";
    EXPECT_EQ(slices[2].fill, PieChart::defaultFill(6));

    pie.setSliceDirection(PieChart::Direction::Clockwise);
    // Clockwise subtracts, so the first quarter ends at pi/4 - pi/2.
    EXPECT_DOUBLE_EQ(pie.slices()[0].endAngle, kPi / 4 - kPi / 2);

    numbers->values = { 0.0, std::nullopt };
    // Zero and missing values leave nothing to divide up, so there are no slices.
    EXPECT_TRUE(pie.slices().empty()) << "nothing to share";
    numbers.reset();
    // Once the only shared_ptr is reset, the chart no longer finds a source.
    EXPECT_TRUE(pie.slices().empty()) << "the data source is held weakly";
}

TEST(PieChartTest, TheGraphDrawsItsSlicesAsAPicture)
{
    auto numbers = std::make_shared<Numbers>();
    // A red right half (from -90 to 90 degrees counter-clockwise) and a
    // left half in a colour whose components overshoot.
    numbers->values = { 1.0, 1.0 };
    numbers->fills = { Color::red(), { -0.2, 1.1, 0, 1 } };
    auto pie = std::make_shared<PieChart>();
    pie->setDataSource(numbers);
    pie->setPieRadius(100);
    // Starting at -pi/2 counter-clockwise, the first of two equal halves covers the right side and
    // the second the left.
    pie->setStartAngle(-kPi / 2);
    pie->setSliceDirection(PieChart::Direction::CounterClockwise);
    pie->setIdentifier("Poll Chart");
    auto graph = std::make_shared<kit::XYGraph>();
    graph->applyTheme(kit::XYGraph::kThemeSlate);
    graph->setPlotAreaPadding(kit::EdgeInsets::all(5));
    graph->setAxesHidden(true);
    graph->addPlot(pie);
    EXPECT_EQ(graph->plotWithIdentifier("Poll Chart"), pie);

    auto host = std::make_shared<kit::GraphHostingView>(kit::Rect { 0, 0, 300, 260 });
    EXPECT_TRUE(host->drawPNG().empty()) << "nothing hosted, nothing drawn";
    host->setHostedGraph(graph);
    // Hosting the graph gives it the host's 300 x 260 frame, which puts the pie's centre at (150,
    // 130).
    EXPECT_EQ(graph->frame(), (kit::Rect { 0, 0, 300, 260 }));
    const auto png = host->drawPNG();
    auto image = kit::Image::decode(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 300);
    EXPECT_EQ(image->height(), 260);

    // 50 points either side of the centre lies well inside radius 100.
    const auto right = image->pixel(150 + 50, 130);
    EXPECT_EQ((std::array<int, 3> { right[0], right[1], right[2] }), (std::array<int, 3> { 255, 0, 0 }));
    const auto left = image->pixel(150 - 50, 130);
    EXPECT_EQ((std::array<int, 3> { left[0], left[1], left[2] }), (std::array<int, 3> { 0, 255, 0 })) << "components are clamped";
    const auto corner = image->pixel(2, 2);
    // The corner lies outside the pie, so it shows the theme's opaque background, not the red
    // slice.
    EXPECT_LT(corner[0], 200) << "the slate background outside the pie";
    EXPECT_EQ(corner[3], 255);

    // With no size given, the graph draws at its frame's size; an empty frame draws nothing.
    EXPECT_FALSE(graph->drawPNG().empty()) << "the frame's size when none is given";
    graph->setFrame({});
    EXPECT_TRUE(graph->drawPNG().empty());
}

}
