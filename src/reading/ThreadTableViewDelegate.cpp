/*
 * Routes taps on the thread screen's post rows. touchesEnded runs first and remembers, weakly, the
 * header or body view the touch landed in. didSelectRowAtIndexPath then reads and clears that
 * view. A header tap toggles the post's button bar, and a body tap either closes an open bar or
 * opens the post on its own screen. When an LKTableView reports launchingURL, the selection does
 * nothing beyond resetting that flag.
 */
#include "reading/ThreadTableViewDelegate.h"

#include "core/DataManager.h"
#include "kit/base/URL.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"
#include "rows/PostTableItemCell.h"
#include "reading/ThreadTableViewController.h"
#include "core/LKTableView.h"

namespace cq {

ThreadTableViewDelegate::ThreadTableViewDelegate(std::weak_ptr<ThreadTableViewController> screen)
    : PullToRefreshDelegate(screen)
    , screen_(std::move(screen))
{
}

void ThreadTableViewDelegate::touchesEnded(kit::TableView& table, const std::vector<kit::Touch>& touches, const kit::TouchEvent& event)
{
    PullToRefreshDelegate::touchesEnded(table, touches, event);
    // Cleared first, so a touch outside any header or body leaves no view from an earlier tap.
    tapped_.reset();
    if (touches.empty()) {
        return;
    }
    // The touched view or the header or body box it lies in.
    for (auto view = touches.front().view.lock(); view; view = view->superview()) {
        const int tag = view->tag();
        if (tag == PostTableItemCell::kHeaderTag || tag == PostTableItemCell::kSelectedHeaderTag || tag == PostTableItemCell::kBodyTag) {
            tapped_ = view;
            return;
        }
        // The walk stops at the cell, since views above it belong to the table rather than to a
        // post.
        if (dynamic_cast<kit::TableViewCell*>(view.get())) {
            return;
        }
    }
}

void ThreadTableViewDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    PullToRefreshDelegate::didSelectRowAtIndexPath(table, indexPath);
    auto* lk = dynamic_cast<LKTableView*>(&table);
    const auto tapped = tapped_.lock();
    // Read once and cleared, so a later selection without a fresh touch counts as choosing the
    // whole post.
    tapped_.reset();
    const bool launching = lk && lk->launchingURL();
    if (lk) {
        lk->setLaunchingURL(false);
    }
    auto screen = screen_.lock();
    auto cell = std::dynamic_pointer_cast<PostTableItemCell>(table.cellForRowAtIndexPath(indexPath));
    // A screen that is gone, a row that is not a post, or a launching tap ends here, after the
    // flag has been reset.
    if (!screen || !cell || launching) {
        return;
    }
    // A post chosen as a whole (the terminal's "open N") is a tap on its
    // header: its button bar opens or closes.
    const int tag = tapped ? tapped->tag() : PostTableItemCell::kHeaderTag;
    if (tag == PostTableItemCell::kHeaderTag || tag == PostTableItemCell::kSelectedHeaderTag) {
        cell->toggleButtonBar();
        return;
    }
    // With the bar open, a body tap only closes the bar.
    if (cell->buttonBarUp()) {
        cell->setButtonBarUp(false);
        return;
    }
    auto& hub = DataManager::sharedDataManager();
    // Conversations and posts without a positive id never open the single-post screen, and neither
    // does a server that fails the data manager's feature check.
    if (screen->threadType() == ThreadTableViewController::Kind::Conversation || cell->postID() <= 0
        || !hub.featureSupported("1.6.0", "1.2.0", "1.0.0", "1.0.0", "1.0.0")) {
        return;
    }
    // The thread's title is passed along escaped as a query value.
    kit::Navigator::global()->open("lk://postView/" + std::to_string(cell->postID()) + "?title="
            + kit::escapeQueryComponent(screen->navigationItem().title()),
        kit::Value(), true);
}

}
