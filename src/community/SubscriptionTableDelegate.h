#pragma once

#include "core/PullToRefreshDelegate.h"

namespace cq {

// The subscriptions screen's table delegate: a tapped thread row that shows
// new posts is remembered for the thread screen; pulling reloads.
class SubscriptionTableDelegate : public PullToRefreshDelegate {
public:
    using PullToRefreshDelegate::PullToRefreshDelegate;

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
    kit::TableViewCellEditingStyle editingStyleForRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
    bool shouldIndentWhileEditingRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
};

}
