#pragma once

#include "core/PullToRefreshDelegate.h"

namespace cq {

// Row taps of the registration form: a button row is only deselected, a
// text row with an action sends it; the form's own handling follows. A
// pull asks again for a form that did not come.
class RegisterTableViewDelegate : public PullToRefreshDelegate {
public:
    using PullToRefreshDelegate::PullToRefreshDelegate;

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
};

}
