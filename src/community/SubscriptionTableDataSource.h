#pragma once

#include "rows/ForumTableViewDataSource.h"

#include <memory>

namespace cq {

class SubscriptionViewController;

// The rows of the subscriptions screen: thread rows may be deleted
// (unsubscribed), forum rows deleted and moved; both go to the screen.
class SubscriptionTableDataSource : public ForumTableViewDataSource {
public:
    SubscriptionTableDataSource(std::weak_ptr<SubscriptionViewController> controller, std::vector<Section> items,
        std::vector<std::string> sections);

    bool canEditRowAtIndexPath(const kit::TableView& table, const kit::IndexPath& indexPath) const override;
    bool canMoveRowAtIndexPath(const kit::TableView& table, const kit::IndexPath& indexPath) const override;
    void commitEditingStyle(kit::TableView& table, kit::TableViewCellEditingStyle style, const kit::IndexPath& indexPath) override;
    void moveRowAtIndexPath(kit::TableView& table, const kit::IndexPath& from, const kit::IndexPath& to) override;

private:
    std::weak_ptr<SubscriptionViewController> controller_;
};

}
