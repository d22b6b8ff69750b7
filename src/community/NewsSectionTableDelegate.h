#pragma once

#include "core/PullToRefreshDelegate.h"

namespace cq {

// The news list's table delegate: pull to reload.
class NewsSectionTableDelegate : public PullToRefreshDelegate {
public:
    using PullToRefreshDelegate::PullToRefreshDelegate;
};

}
