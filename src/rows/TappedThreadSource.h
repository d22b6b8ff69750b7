#pragma once

#include <memory>

namespace cq {

class ThreadSummaryTableItem;

// A list screen whose thread rows open the thread screen. Once the thread
// screen has shown the last page it clears the new mark of the row that
// opened it, asking the screen below it for that row.
class TappedThreadSource {
public:
    virtual ~TappedThreadSource() = default;

    // The thread row last tapped while it was new. Not owned.
    virtual std::shared_ptr<ThreadSummaryTableItem> tappedItem() const = 0;
};

}
