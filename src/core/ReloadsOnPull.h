#pragma once

namespace cq {

// A list screen that loads again when its table is pulled down far enough
// while nothing is loading.
class ReloadsOnPull {
public:
    virtual ~ReloadsOnPull() = default;
    virtual void reloadPressed() = 0;
    // A load of the list is running: a pull then does nothing.
    virtual bool isLoadingList() const = 0;
};

}
