/*
 * Decides what a tap on a forum list row does, and drops the tap that only closes a search.
 * touchesBegan runs first for each touch: it records whether a search cover was up and ends the
 * search. didSelectRowAtIndexPath then reads and clears that flag before choosing by the row's
 * object: thread summaries, images, forum items flagged as links, and anything else goes to the
 * pull-to-refresh base. The screen is held weakly, so a selection after it is gone does nothing.
 */
#include "reading/ForumTableViewDelegate.h"

#include "core/ForumTableItem.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/TableView.h"
#include "reading/ForumTableViewController.h"
#include "rows/ImageItem.h"
#include "rows/ThreadSummaryTableItem.h"

#include <utility>

namespace cq {

ForumTableViewDelegate::ForumTableViewDelegate(std::weak_ptr<ForumTableViewController> screen)
    : PullToRefreshDelegate(screen)
    , screen_(std::move(screen))
{
}

void ForumTableViewDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    auto screen = screen_.lock();
    if (!screen) {
        return;
    }
    // std::exchange clears the flag while reading it, so only the first selection after a touch on
    // the cover is dropped.
    if (std::exchange(touchOnCover_, false)) {
        table.deselectRowAtIndexPath(indexPath, false);
        return;
    }
    auto object = table.objectAtIndexPath(indexPath);
    if (auto thread = std::dynamic_pointer_cast<ThreadSummaryTableItem>(object)) {
        // A thread with a zero new count is not remembered, but its URL still opens.
        if (thread->threadNew() != 0) {
            screen->setTappedItem(thread);
        }
        // shouldOpenURL lets the screen veto a thread's URL before the navigator sees it.
        if (!thread->URL().empty() && screen->shouldOpenURL(thread->URL())) {
            kit::Navigator::global()->open(thread->URL(), {}, true);
        }
        return;
    }
    if (auto picture = std::dynamic_pointer_cast<ImageItem>(object)) {
        if (!picture->linkURL().empty()) {
            kit::Navigator::global()->open(picture->linkURL(), {}, true);
        }
        table.deselectRowAtIndexPath(indexPath, true);
        return;
    }
    // A forum item opens here only when its userInfo marks it as a link; a plain forum falls
    // through to the base's selection handling.
    if (auto forum = std::dynamic_pointer_cast<ForumTableItem>(object); forum && forum->userInfo()["link"].boolValue()) {
        kit::Navigator::global()->openFromContent(forum->URL(), {}, true);
        table.deselectRowAtIndexPath(indexPath, true);
        return;
    }
    PullToRefreshDelegate::didSelectRowAtIndexPath(table, indexPath);
}

void ForumTableViewDelegate::touchesBegan(kit::TableView& table, const std::vector<kit::Touch>& touches, const kit::TouchEvent& event)
{
    // The base sees every touch before the search is ended.
    PullToRefreshDelegate::touchesBegan(table, touches, event);
    touchOnCover_ = false;
    if (auto screen = screen_.lock()) {
        // Read before doneSearching is called, so the flag reflects the cover as the touch found
        // it.
        touchOnCover_ = screen->searchCover() != nullptr;
        screen->doneSearching();
    }
}

}
