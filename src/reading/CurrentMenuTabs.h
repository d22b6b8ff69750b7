#pragma once

#include "kit/base/Value.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace cq {

// The "Current" screen's tabs: their titles for the open forum and the
// sign-in, and what each tab keeps while another one shows, so that going
// back to a tab shows its list, pages and "Load More" at once.
class CurrentMenuTabs {
public:
    static constexpr int kCount = 3;

    // One tab's list state.
    struct Slot {
        // Nothing until the tab has a list of its own (an empty list counts).
        std::optional<kit::Array> threads;
        int currentThreadPage = 1;
        int totalThreads = 0;
        int mode = 0;
        kit::Value searchID;
    };

    // "Last Day" or "Last %d Days" by the days-back preference; "Last Visit"
    // (or the edition's "New Topics") for a signed-in member of a forum that
    // is not phpBB; "Participated" for a signed-in member whose name is known.
    static std::vector<std::string> titles();

    // The slot of a tab position; positions outside the tabs are clamped.
    Slot& slot(int position);
    // Every slot empty, as a rebuild of the tabs leaves them.
    void reset();

private:
    std::array<Slot, kCount> slots_;
};

}
