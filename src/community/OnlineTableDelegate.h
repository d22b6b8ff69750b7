#pragma once

#include "core/PullToRefreshDelegate.h"

namespace cq {

// The who's-online list's table delegate: pull to reload.
class OnlineTableDelegate : public PullToRefreshDelegate {
public:
    using PullToRefreshDelegate::PullToRefreshDelegate;
};

}
