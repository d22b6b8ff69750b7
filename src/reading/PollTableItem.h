/*
 * Holds the shared graph for the poll's chart row. PollTableViewController builds the graph and
 * wraps it with itemWithGraph, and PollTableItemCell hosts it.
 */
#pragma once

#include "kit/ui/TableItem.h"
#include "kit/ui/XYGraph.h"

#include <memory>

namespace cq {

// The poll's pie chart row.
class PollTableItem : public kit::TableItem {
public:
    static std::shared_ptr<PollTableItem> itemWithGraph(std::shared_ptr<kit::XYGraph> graph)
    {
        // The graph is held by shared pointer, so the controller's pieChart_ and this item point
        // at one graph.
        auto item = std::make_shared<PollTableItem>();
        item->setGraph(std::move(graph));
        return item;
    }

    const std::shared_ptr<kit::XYGraph>& graph() const { return graph_; }
    void setGraph(std::shared_ptr<kit::XYGraph> graph) { graph_ = std::move(graph); }

    std::string typeName() const override { return "PollTableItem"; }

private:
    std::shared_ptr<kit::XYGraph> graph_;
};

}
