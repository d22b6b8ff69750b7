/*
 * Tracks the pull-to-refresh header state from the list's vertical offset while it is dragged.
 */
#include "kit/ui/TableViewDragRefreshDelegate.h"

#include "kit/ui/ScrollView.h"

namespace kit {

bool TableViewDragRefreshDelegate::isPulledToRefresh(const ScrollView& scrollView)
{
    // Pulled far enough at -65 or below: an offset of -70 holds, -40 does not.
    return scrollView.contentOffset().y <= -kRefreshDeltaY;
}

void TableViewDragRefreshDelegate::scrollViewDidScroll(ScrollView& scrollView)
{
    double y = scrollView.contentOffset().y;
    // Any offset at or above the top edge leaves the header idle; -40 gives PullToReload and -70
    // gives ReleaseToReload.
    if (y >= 0) {
        state_ = HeaderState::Idle;
    } else {
        state_ = isPulledToRefresh(scrollView) ? HeaderState::ReleaseToReload : HeaderState::PullToReload;
    }
}

void TableViewDragRefreshDelegate::scrollViewDidEndDragging(ScrollView&, bool)
{
    state_ = HeaderState::Idle;
}

}
