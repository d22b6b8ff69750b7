#pragma once

#include "kit/ui/TableViewControllerDelegate.h"

namespace kit {

class ScrollView;

// The default delegate with pull-to-refresh: while the list is pulled down
// its header tells the user to pull or to release. What a release past the
// threshold does is the screen's: its delegate calls this class's
// scrollViewDidEndDragging, then reloads when isPulledToRefresh holds and
// nothing is loading.
class TableViewDragRefreshDelegate : public TableViewControllerDelegate {
public:
    // How far the list is pulled down before a release reloads it.
    static constexpr double kRefreshDeltaY = 65;

    enum class HeaderState { Idle, PullToReload, ReleaseToReload };

    using TableViewControllerDelegate::TableViewControllerDelegate;

    static bool isPulledToRefresh(const ScrollView& scrollView);
    HeaderState headerState() const { return state_; }

    void scrollViewDidScroll(ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) override;

private:
    HeaderState state_ = HeaderState::Idle;
};

}
