#pragma once

#include "kit/ui/TableView.h"

namespace cq {

// The table of the list screens. A touch that ends on a link, button or
// picture of a styled text in a row opens it (links and buttons through the
// navigator's content allow-list, pictures by their own action) and sets
// launchingURL, so that the row selection that follows knows the tap was
// not meant for the row; the screen clears it.
class LKTableView : public kit::TableView {
public:
    explicit LKTableView(kit::Rect frame = {}, kit::TableViewStyle style = kit::TableViewStyle::Plain);

    // Every table screen made from now on gets this table.
    static void install();

    bool launchingURL() const { return launchingURL_; }
    void setLaunchingURL(bool launching) { launchingURL_ = launching; }

    void touchesEnded(const std::vector<kit::Touch>& touches, const kit::TouchEvent& event) override;
    std::string typeName() const override { return "LKTableView"; }

private:
    bool launchingURL_ = false;
};

}
