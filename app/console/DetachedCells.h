#pragma once

#include "kit/ui/IndexPath.h"

#include <memory>
#include <vector>

namespace kit {
class Object;
class TableView;
class TableViewCell;
}

namespace console {

// Cells for the rows a table has not made cells for (rows out of its view):
// the presenter draws every row, while the table only makes cells for the
// rows its height shows. Each is made by the row's cell class and bound to
// the row's item once, until the table reloads. Rows whose object is a view
// (or holds one) get none: binding would move the view out of its real cell.
class DetachedCells {
public:
    std::shared_ptr<kit::TableViewCell> cellFor(kit::TableView& table, const kit::IndexPath& indexPath,
        const std::shared_ptr<kit::Object>& object);
    // Cells not asked for since the last sweep are dropped.
    void sweep();

    // Whether the object is a view or carries one.
    static bool holdsView(const kit::Object& object);

private:
    struct Entry {
        const kit::TableView* table;
        std::weak_ptr<kit::Object> object;
        int reloadCount;
        std::shared_ptr<kit::TableViewCell> cell;
        bool used;
    };
    std::vector<Entry> entries_;
};

}
