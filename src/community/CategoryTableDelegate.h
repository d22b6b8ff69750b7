#pragma once

#include "kit/ui/TableViewDragRefreshDelegate.h"

#include <memory>

namespace cq {

class CategoryTableViewController;

// The directory list's taps and pull-to-refresh. A forum row records the
// forum and opens its shell; a category row opens that category's list with
// its name as title.
class CategoryTableDelegate : public kit::TableViewDragRefreshDelegate {
public:
    explicit CategoryTableDelegate(std::weak_ptr<CategoryTableViewController> controller);

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
    void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;
    std::optional<double> heightForHeaderInSection(const kit::TableView& table, int section) override;

private:
    std::weak_ptr<CategoryTableViewController> list_;
};

}
