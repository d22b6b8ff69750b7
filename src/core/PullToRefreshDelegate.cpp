#include "core/PullToRefreshDelegate.h"

#include "core/ReloadsOnPull.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableViewController.h"

namespace cq {

void PullToRefreshDelegate::scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate)
{
    const bool pulled = isPulledToRefresh(scrollView);
    kit::TableViewDragRefreshDelegate::scrollViewDidEndDragging(scrollView, willDecelerate);
    auto screen = std::dynamic_pointer_cast<ReloadsOnPull>(controller());
    if (pulled && screen && !screen->isLoadingList())
        screen->reloadPressed();
}

}
