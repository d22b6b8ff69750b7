/*
 * Hosts a shared graph, sizing it to the view's bounds when attached and drawing it at the frame's
 * size.
 */
#include "kit/ui/GraphHostingView.h"

namespace kit {

GraphHostingView::GraphHostingView(Rect frame)
    : View(frame)
{
}

void GraphHostingView::setHostedGraph(std::shared_ptr<XYGraph> graph)
{
    hostedGraph_ = std::move(graph);
    if (hostedGraph_)
        hostedGraph_->setFrame(bounds());
}

Bytes GraphHostingView::drawPNG() const
{
    return hostedGraph_ ? hostedGraph_->drawPNG(frame().size()) : Bytes {};
}

}
