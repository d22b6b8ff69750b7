#pragma once

#include "core/PullToRefreshDelegate.h"

#include <memory>

namespace cq {

class ForumTableViewController;

// The forum screen's table delegate: a tapped thread row that is new is
// remembered for the thread screen to mark read, plug-in links open under
// the content rules, a touch ends a search in progress (and only that: the
// row under the dimmed list does not open) and a pull past the threshold
// reloads the list.
class ForumTableViewDelegate : public PullToRefreshDelegate {
public:
    explicit ForumTableViewDelegate(std::weak_ptr<ForumTableViewController> screen);

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
    void touchesBegan(kit::TableView& table, const std::vector<kit::Touch>& touches, const kit::TouchEvent& event) override;

private:
    std::weak_ptr<ForumTableViewController> screen_;
    // The touch under way began on the search's cover.
    bool touchOnCover_ = false;
};

}
