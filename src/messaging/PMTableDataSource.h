#pragma once

#include "rows/ForumTableViewDataSource.h"

#include <cstdint>

namespace cq {

// The rows of the private-message list. Message rows can be swiped away:
// the deletion is posted as "deletePM" with {"pmid", "indexPath"} and, as
// user info, {"list": the list's number}, so that only the screen that
// built this list acts on it.
class PMTableDataSource : public ForumTableViewDataSource {
public:
    PMTableDataSource(std::uint64_t list, std::vector<Section> items, std::vector<std::string> sections);

    std::uint64_t list() const { return list_; }

    std::string titleForEmpty() const override;
    std::string subtitleForEmpty() const override;
    bool canEditRowAtIndexPath(const kit::TableView& table, const kit::IndexPath& indexPath) const override;
    void commitEditingStyle(kit::TableView& table, kit::TableViewCellEditingStyle style, const kit::IndexPath& indexPath) override;

private:
    std::uint64_t list_;
};

}
