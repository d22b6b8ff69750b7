#pragma once

#include "rows/ForumTableViewDataSource.h"

#include <memory>

namespace cq {

class ConversationViewController;

// The rows of the conversation list: an empty list says so in its own words,
// and a swipe deletion of a conversation row asks the screen to leave it.
class ConversationTableDataSource : public ForumTableViewDataSource {
public:
    ConversationTableDataSource(std::weak_ptr<ConversationViewController> controller, std::vector<Section> items,
        std::vector<std::string> sections);

    std::string titleForEmpty() const override;
    std::string subtitleForEmpty() const override;
    bool canEditRowAtIndexPath(const kit::TableView& table, const kit::IndexPath& indexPath) const override;
    void commitEditingStyle(kit::TableView& table, kit::TableViewCellEditingStyle style, const kit::IndexPath& indexPath) override;

private:
    std::weak_ptr<ConversationViewController> controller_;
};

}
