/*
 * Turns taps and pull-to-refresh on the directory list into calls on its controller, which it
 * holds weakly, as does the drag-refresh base. A tap is dropped when the controller is gone, when
 * the row is not a CategoryTableItem, when it has no URL, or when the controller refuses the URL.
 */
#include "community/CategoryTableDelegate.h"

#include "community/CategoryTableItem.h"
#include "community/CategoryTableItemCell.h"
#include "community/CategoryTableViewController.h"
#include "kit/ui/Navigator.h"
#include "kit/ui/TableView.h"

namespace cq {

CategoryTableDelegate::CategoryTableDelegate(std::weak_ptr<CategoryTableViewController> controller)
    : kit::TableViewDragRefreshDelegate(controller)
    , list_(std::move(controller))
{
}

void CategoryTableDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    auto list = list_.lock();
    if (!list)
        return;
    auto item = std::dynamic_pointer_cast<CategoryTableItem>(table.objectAtIndexPath(indexPath));
    // The "Load More Forums" row carries no URL: its button does the work.
    if (!item || item->URL().empty() || !list->shouldOpenURL(item->URL()))
        return;
    // The icon is read from the visible cell only when that cell still shows this item, so a
    // reused cell's picture is never passed on as this forum's.
    if (item->isForum()) {
        auto cell = std::dynamic_pointer_cast<CategoryTableItemCell>(table.cellForRowAtIndexPath(indexPath));
        std::optional<kit::Image> icon;
        if (cell && cell->object() == item)
            icon = cell->iconView()->image();
        list->openForum(*item, icon);
        return;
    }
    kit::Value query = kit::Value::object();
    query.set("title", item->catName());
    kit::Navigator::global()->open(item->URL(), query, true);
}

void CategoryTableDelegate::scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate)
{
    kit::TableViewDragRefreshDelegate::scrollViewDidEndDragging(scrollView, willDecelerate);
    auto list = list_.lock();
    // A reload starts only when the pull went far enough and no load is running.
    if (list && isPulledToRefresh(scrollView) && !list->isLoading())
        list->reloadPressed();
}

// A zero height leaves the list without a section header.
std::optional<double> CategoryTableDelegate::heightForHeaderInSection(const kit::TableView&, int)
{
    return 0;
}

}
