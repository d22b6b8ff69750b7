#pragma once

#include "kit/ui/TableViewDragRefreshDelegate.h"

namespace cq {

// The table delegate of list screens with pull-to-refresh: a drag that ends
// past the threshold reloads the screen (a ReloadsOnPull) unless it is
// loading already.
class PullToRefreshDelegate : public kit::TableViewDragRefreshDelegate {
public:
    using kit::TableViewDragRefreshDelegate::TableViewDragRefreshDelegate;

    void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;
};

}
