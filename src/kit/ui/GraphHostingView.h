#pragma once

#include "kit/ui/View.h"
#include "kit/ui/XYGraph.h"

#include <memory>

namespace kit {

// The view a chart-kit graph is drawn in: the graph takes the view's size.
class GraphHostingView : public View {
public:
    explicit GraphHostingView(Rect frame = {});

    const std::shared_ptr<XYGraph>& hostedGraph() const { return hostedGraph_; }
    void setHostedGraph(std::shared_ptr<XYGraph> graph);
    // The hosted graph as a PNG picture of this view's size; empty without one.
    Bytes drawPNG() const;

    std::string typeName() const override { return "GraphHostingView"; }

private:
    std::shared_ptr<XYGraph> hostedGraph_;
};

}
