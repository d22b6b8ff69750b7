#pragma once

#include "kit/ui/TableViewDelegate.h"

#include <memory>

namespace kit {

class TableViewController;

// The table delegate a table screen makes by default. A tap on a row whose
// item has a URL opens it through the navigator when the screen's
// shouldOpenURL agrees; every tap then goes to the screen's
// didSelectObject. A tap on a row's detail button opens its accessory URL
// the same way. Screens subclass it and call these first.
class TableViewControllerDelegate : public TableViewDelegate {
public:
    explicit TableViewControllerDelegate(std::weak_ptr<TableViewController> controller);

    std::shared_ptr<TableViewController> controller() const { return controller_.lock(); }

    void didSelectRowAtIndexPath(TableView& table, const IndexPath& indexPath) override;
    void accessoryButtonTappedForRowWithIndexPath(TableView& table, const IndexPath& indexPath) override;

private:
    std::weak_ptr<TableViewController> controller_;
};

}
