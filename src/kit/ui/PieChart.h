#pragma once

#include "kit/base/Value.h"
#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/PieChartDataSource.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

// One slice as laid out: angles in radians, measured from the positive x
// axis and growing counter-clockwise (as on paper, y up), `span` always
// towards the chart's slice direction.
struct PieSlice {
    int index = 0;
    double value = 0;
    // The slice's share of the whole, 0 to 1.
    double fraction = 0;
    double startAngle = 0;
    double endAngle = 0;
    Color fill;
    // The data source's legend title; empty when it gives none.
    std::string title;
};

// A pie chart plot of the chart kit: its records come from a data source
// (held weakly), laid out from the start angle in the slice direction.
class PieChart : public Object {
public:
    enum class Direction { Clockwise, CounterClockwise };

    // The colours of records without a fill of their own, in turn.
    static Color defaultFill(int recordIndex);

    std::weak_ptr<PieChartDataSource> dataSource() const { return dataSource_; }
    void setDataSource(std::weak_ptr<PieChartDataSource> source) { dataSource_ = std::move(source); }
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string id) { identifier_ = std::move(id); }
    double pieRadius() const { return pieRadius_; }
    void setPieRadius(double radius) { pieRadius_ = radius; }
    double startAngle() const { return startAngle_; }
    void setStartAngle(double radians) { startAngle_ = radians; }
    Direction sliceDirection() const { return direction_; }
    void setSliceDirection(Direction direction) { direction_ = direction; }
    // The centre as a fraction of the plot area, (0.5, 0.5) its middle.
    Point centerAnchor() const { return centerAnchor_; }
    void setCenterAnchor(Point anchor) { centerAnchor_ = anchor; }

    // Asks the data source afresh. Slices with no value are left out; no
    // slices when the values add up to nothing.
    std::vector<PieSlice> slices();

private:
    std::weak_ptr<PieChartDataSource> dataSource_;
    std::string identifier_;
    double pieRadius_ = 0;
    double startAngle_ = 0;
    Direction direction_ = Direction::Clockwise;
    Point centerAnchor_ { 0.5, 0.5 };
};

}
