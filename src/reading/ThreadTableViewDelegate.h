#pragma once

#include "core/PullToRefreshDelegate.h"

#include <memory>

namespace cq {

class ThreadTableViewController;

// The thread screen's table delegate: rows open their links, a pull past the
// threshold reloads the page, and a tap that opened a link, button or picture
// inside a post does nothing more.
class ThreadTableViewDelegate : public PullToRefreshDelegate {
public:
    explicit ThreadTableViewDelegate(std::weak_ptr<ThreadTableViewController> screen);

    void didSelectRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;

private:
    std::weak_ptr<ThreadTableViewController> screen_;
};

}
