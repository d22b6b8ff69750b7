/*
 * Handles taps on poll rows: when voting is allowed it toggles the option in a multiple-choice
 * poll or moves the single tick to it, tells the screen, then redraws the visible ticks from the
 * items.
 */
#include "reading/PollTableDelegate.h"

#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "reading/PollOptionItem.h"
#include "reading/PollTableViewController.h"

namespace cq {

namespace {

constexpr int kOptionSection = 1;

// The ticks shown follow the items.
void showTicks(kit::TableView& table)
{
    // Only visible cells are updated here; cells filled later take their tick from the item.
    for (const auto& cell : table.visibleCells())
        if (auto item = std::dynamic_pointer_cast<PollOptionItem>(cell->object()))
            cell->setAccessoryType(item->selected() ? kit::TableViewCellAccessory::Checkmark : kit::TableViewCellAccessory::None);
}

}

void PollTableDelegate::didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath)
{
    auto item = std::dynamic_pointer_cast<PollOptionItem>(table.objectAtIndexPath(indexPath));
    auto screen = std::dynamic_pointer_cast<PollTableViewController>(controller());
    if (!item || !screen) {
        table.deselectRowAtIndexPath(indexPath, true);
        return;
    }
    if (!screen->canVote()) {
        // With no vote allowed the row is cleared at once, without animation, and nothing changes.
        table.deselectRowAtIndexPath(indexPath, false);
        return;
    }
    if (screen->multiple()) {
        item->setSelected(!item->selected());
        screen->optionTicked();
    } else {
        // Tapping the same row again in a single-choice poll changes nothing and does not tell the
        // screen.
        if (indexPath != oldIndexPath_) {
            const int rows = table.numberOfRowsInSection(kOptionSection);
            for (int row = 0; row < rows; ++row)
                if (auto option = std::dynamic_pointer_cast<PollOptionItem>(table.objectAtIndexPath({ kOptionSection, row })))
                    option->setSelected(false);
            item->setSelected(true);
            screen->optionTicked();
        }
        oldIndexPath_ = indexPath;
    }
    showTicks(table);
    table.deselectRowAtIndexPath(indexPath, true);
}

}
