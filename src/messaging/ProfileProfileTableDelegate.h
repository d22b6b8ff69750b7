#pragma once

#include "kit/ui/TableViewControllerDelegate.h"

namespace cq {

// The "Profile" segment's table delegate: an action row runs its action by
// the key it carries (the key is never opened as a URL), and section headers
// are 30 points high.
class ProfileProfileTableDelegate : public kit::TableViewControllerDelegate {
public:
    static constexpr double kHeaderHeight = 30;

    using kit::TableViewControllerDelegate::TableViewControllerDelegate;

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(const kit::TableView& table, int section) override;
};

}
