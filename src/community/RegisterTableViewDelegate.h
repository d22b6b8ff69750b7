#pragma once

#include "kit/ui/TableViewControllerDelegate.h"

namespace cq {

// Row taps of the registration form: a button row is only deselected, a
// text row with an action sends it; the form's own handling follows.
class RegisterTableViewDelegate : public kit::TableViewControllerDelegate {
public:
    using kit::TableViewControllerDelegate::TableViewControllerDelegate;

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
};

}
