#pragma once

#include "kit/ui/IndexPath.h"

#include <memory>
#include <optional>
#include <vector>

namespace kit {
class TableView;
}

namespace console {

// The row under the cursor in each table the user has been in, so that a
// list shows the same row again when the user comes back to it.
class TableCursors {
public:
    // The stored row while it is still a row of the table, else the row
    // closest to it; nothing for a table without rows.
    std::optional<kit::IndexPath> cursorFor(const kit::TableView& table) const;
    void setCursor(const std::shared_ptr<kit::TableView>& table, kit::IndexPath indexPath);

private:
    struct Entry {
        std::weak_ptr<kit::TableView> table;
        const kit::TableView* key;
        kit::IndexPath indexPath;
    };
    std::vector<Entry> entries_;
};

}
