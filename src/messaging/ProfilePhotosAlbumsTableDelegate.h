#pragma once

#include "kit/ui/TableViewControllerDelegate.h"

namespace cq {

// The album list's table delegate: a tapped album opens its photos; other
// rows get the toolkit's handling.
class ProfilePhotosAlbumsTableDelegate : public kit::TableViewControllerDelegate {
public:
    using kit::TableViewControllerDelegate::TableViewControllerDelegate;

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
};

}
