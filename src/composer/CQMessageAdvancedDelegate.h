#pragma once

#include "kit/ui/TableViewControllerDelegate.h"

#include <memory>

namespace cq {

class CQMessageAdvancedController;

// The advanced screen's table delegate: an action row acts by its number,
// an attachment row opens its menu; both are deselected at once.
class CQMessageAdvancedDelegate : public kit::TableViewControllerDelegate {
public:
    explicit CQMessageAdvancedDelegate(std::weak_ptr<CQMessageAdvancedController> controller);

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;

private:
    std::weak_ptr<CQMessageAdvancedController> advanced_;
};

}
