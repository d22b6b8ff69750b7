#pragma once

#include "kit/ui/IndexPath.h"
#include "kit/ui/TableViewControllerDelegate.h"

#include <optional>

namespace cq {

// Ticks the poll's options: any number in a multiple-choice poll, one in a
// single-choice poll (the row ticked last is remembered), and only while
// the user may vote. A tick enables the Vote button.
class PollTableDelegate : public kit::TableViewControllerDelegate {
public:
    using kit::TableViewControllerDelegate::TableViewControllerDelegate;

    const std::optional<kit::IndexPath>& oldIndexPath() const { return oldIndexPath_; }
    void setOldIndexPath(std::optional<kit::IndexPath> path) { oldIndexPath_ = path; }

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;

private:
    std::optional<kit::IndexPath> oldIndexPath_;
};

}
