#pragma once

#include "kit/ui/TableViewControllerDelegate.h"

namespace cq {

// The push account form's table delegate: a touch on the table ends the
// editing of the form's text fields.
class NotificationTableDelegate : public kit::TableViewControllerDelegate {
public:
    using kit::TableViewControllerDelegate::TableViewControllerDelegate;

    void touchesEnded(kit::TableView& table, const std::vector<kit::Touch>& touches, const kit::TouchEvent& event) override;
};

}
