#pragma once

#include "kit/ui/IndexPath.h"
#include "kit/ui/TableViewDelegate.h"

#include <optional>

namespace cq {

// Moves the option picker's one checkmark to the tapped row. The picker
// stays open; leaving it takes the checked choice.
class SearchDetailTableDelegate : public kit::TableViewDelegate {
public:
    // The row that carries the checkmark.
    const std::optional<kit::IndexPath>& oldIndexPath() const { return oldIndexPath_; }
    void setOldIndexPath(std::optional<kit::IndexPath> indexPath) { oldIndexPath_ = indexPath; }

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;

private:
    std::optional<kit::IndexPath> oldIndexPath_;
};

}
