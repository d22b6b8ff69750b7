#pragma once

#include "kit/ui/TableViewControllerDelegate.h"

namespace cq {

// The table delegate of the search and moderation forms. A choice row
// (SearchDetailTableTextItem) opens the option picker with its own query,
// from the row or its detail button; a touch on the table ends the editing
// of the form's text fields (when the form is a ResignsTextFields).
class SearchTableDelegate : public kit::TableViewControllerDelegate {
public:
    using kit::TableViewControllerDelegate::TableViewControllerDelegate;

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
    void accessoryButtonTappedForRowWithIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
    void touchesEnded(kit::TableView& table, const std::vector<kit::Touch>& touches, const kit::TouchEvent& event) override;
};

}
