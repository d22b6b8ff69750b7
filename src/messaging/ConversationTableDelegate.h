#pragma once

#include "core/PullToRefreshDelegate.h"

namespace cq {

// The conversation list's table delegate: a tapped unread conversation is
// remembered for the thread screen, paging rows cannot be swiped, section
// headers take no room, and pulling reloads.
class ConversationTableDelegate : public PullToRefreshDelegate {
public:
    using PullToRefreshDelegate::PullToRefreshDelegate;

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
    kit::TableViewCellEditingStyle editingStyleForRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
    bool shouldIndentWhileEditingRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(const kit::TableView& table, int section) override;
};

}
