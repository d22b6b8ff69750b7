#pragma once

#include "kit/base/Value.h"
#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

class PieChart;

// The chart kit's graph: a themed background, a plot area inside its
// paddings, optional axes and the plots drawn in it. It computes and draws
// nothing until asked: slices come from each plot, and drawPNG renders the
// whole graph as a picture.
class XYGraph : public Object {
public:
    // Themes by name; "Slate" is a dark blue-grey with light edges.
    static constexpr const char* kThemeSlate = "Slate";
    static constexpr const char* kThemePlainWhite = "Plain White";

    explicit XYGraph(Rect frame = {});

    const Rect& frame() const { return frame_; }
    void setFrame(const Rect& frame) { frame_ = frame; }
    // Unknown names leave the current theme.
    void applyTheme(const std::string& name);
    const std::string& themeName() const { return theme_; }
    Color backgroundTop() const;
    Color backgroundBottom() const;
    Color edgeColor() const;

    // Room between the graph's edge and its plot area.
    const EdgeInsets& plotAreaPadding() const { return padding_; }
    void setPlotAreaPadding(const EdgeInsets& padding) { padding_ = padding; }
    bool axesHidden() const { return axesHidden_; }
    void setAxesHidden(bool hidden) { axesHidden_ = hidden; }
    // The plot area for a graph of the given size.
    Rect plotArea(Size size) const;

    const std::vector<std::shared_ptr<PieChart>>& plots() const { return plots_; }
    void addPlot(std::shared_ptr<PieChart> plot);
    std::shared_ptr<PieChart> plotWithIdentifier(const std::string& identifier) const;

    // The graph as a PNG picture of `size` points (one pixel each); the
    // frame's size when none is given. Empty when there is nothing to draw on.
    Bytes drawPNG(Size size = {}) const;

private:
    Rect frame_;
    std::string theme_ = kThemePlainWhite;
    EdgeInsets padding_ = EdgeInsets::all(20);
    bool axesHidden_ = false;
    std::vector<std::shared_ptr<PieChart>> plots_;
};

}
