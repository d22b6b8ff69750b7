#pragma once

#include "core/PullToRefreshDelegate.h"

namespace cq {

// The private-message list's table delegate: a tapped message loses its
// unread mark and opens; only message rows can be swiped; a pull reloads;
// section headers take no room.
class PMTableDelegate : public PullToRefreshDelegate {
public:
    using PullToRefreshDelegate::PullToRefreshDelegate;

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(const kit::TableView& table, int section) override;
    bool shouldIndentWhileEditingRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
};

}
