/*
 * Decides which rows of the subscriptions list can be edited or moved, and hands each edit to
 * SubscriptionViewController through a weak pointer. Thread summary rows and forum rows can be
 * deleted, and only forum rows can be moved; other rows, such as the pager, can do neither. Once
 * the controller is gone, deletes and moves are dropped.
 */
#include "community/SubscriptionTableDataSource.h"

#include "community/SubscriptionViewController.h"
#include "core/ForumTableItem.h"
#include "kit/ui/TableView.h"
#include "rows/ThreadSummaryTableItem.h"

namespace cq {

SubscriptionTableDataSource::SubscriptionTableDataSource(std::weak_ptr<SubscriptionViewController> controller,
    std::vector<Section> items, std::vector<std::string> sections)
    : ForumTableViewDataSource(std::move(items), std::move(sections))
    , controller_(std::move(controller))
{
}

bool SubscriptionTableDataSource::canEditRowAtIndexPath(const kit::TableView& table, const kit::IndexPath& indexPath) const
{
    auto object = objectAtIndexPath(table, indexPath);
    return std::dynamic_pointer_cast<ForumTableItem>(object) || std::dynamic_pointer_cast<ThreadSummaryTableItem>(object);
}

bool SubscriptionTableDataSource::canMoveRowAtIndexPath(const kit::TableView& table, const kit::IndexPath& indexPath) const
{
    return std::dynamic_pointer_cast<ForumTableItem>(objectAtIndexPath(table, indexPath)) != nullptr;
}

void SubscriptionTableDataSource::commitEditingStyle(kit::TableView& table, kit::TableViewCellEditingStyle style,
    const kit::IndexPath& indexPath)
{
    auto controller = controller_.lock();
    if (style != kit::TableViewCellEditingStyle::Delete || !controller)
        return;
    auto object = objectAtIndexPath(table, indexPath);
    // Thread rows are tested first and become unsubscribe requests by thread id; forum rows remove
    // the favourite by forum id.
    if (auto thread = std::dynamic_pointer_cast<ThreadSummaryTableItem>(object))
        controller->deleteSub(thread->threadID());
    else if (auto forum = std::dynamic_pointer_cast<ForumTableItem>(object))
        controller->deleteForum(forum->forumID());
}

void SubscriptionTableDataSource::moveRowAtIndexPath(kit::TableView& table, const kit::IndexPath& from, const kit::IndexPath& to)
{
    // The move itself, bounds checks included, is left to the controller, which rewrites the
    // stored favourite order.
    if (auto controller = controller_.lock())
        controller->moveForum(table, from, to);
}

}
