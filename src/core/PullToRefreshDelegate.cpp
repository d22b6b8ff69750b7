#include "core/PullToRefreshDelegate.h"

#include "core/ReloadsOnPull.h"
#include "kit/base/Localization.h"
#include "kit/ui/Application.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableViewController.h"

namespace cq {

void PullToRefreshDelegate::scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate)
{
    const bool pulled = isPulledToRefresh(scrollView);
    kit::TableViewDragRefreshDelegate::scrollViewDidEndDragging(scrollView, willDecelerate);
    auto screen = std::dynamic_pointer_cast<ReloadsOnPull>(controller());
    if (!pulled || !screen)
        return;
    // The list (or a page added to it) is on its way: the pull is answered
    // by that, and says so rather than nothing.
    if (screen->isLoadingList()) {
        kit::Application::shared().announce(kit::localized("already loading..."));
        return;
    }
    screen->reloadPressed();
}

}
