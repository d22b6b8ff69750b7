#include "reading/ThreadTableViewDelegate.h"

#include "reading/ThreadTableViewController.h"
#include "styledtext/LKTableView.h"

namespace cq {

ThreadTableViewDelegate::ThreadTableViewDelegate(std::weak_ptr<ThreadTableViewController> screen)
    : PullToRefreshDelegate(screen)
    , screen_(std::move(screen))
{
}

void ThreadTableViewDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    PullToRefreshDelegate::didSelectRowAtIndexPath(table, indexPath);
    // FIXME: taps on a post's header and body (the button bar, the
    // single-post view) come with the thread actions.
    if (auto lk = dynamic_cast<LKTableView*>(&table)) {
        lk->setLaunchingURL(false);
    }
}

}
