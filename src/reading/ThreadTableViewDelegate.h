#pragma once

#include "core/PullToRefreshDelegate.h"

#include <memory>

namespace kit {
class View;
}

namespace cq {

class ThreadTableViewController;

// The thread screen's table delegate: rows open their links, a pull past the
// threshold reloads the page, a tap on a post's header (or on the post as a
// whole) opens or closes its button bar, and a tap on a post's body (not on
// a link in it) opens the post on its own screen.
class ThreadTableViewDelegate : public PullToRefreshDelegate {
public:
    explicit ThreadTableViewDelegate(std::weak_ptr<ThreadTableViewController> screen);

    void touchesEnded(kit::TableView& table, const std::vector<kit::Touch>& touches, const kit::TouchEvent& event) override;
    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;

    // The header or body view under the last touch, while the tap lasts.
    std::shared_ptr<kit::View> tapped() const { return tapped_.lock(); }

private:
    std::weak_ptr<ThreadTableViewController> screen_;
    std::weak_ptr<kit::View> tapped_;
};

}
