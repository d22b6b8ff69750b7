#pragma once

#include "kit/ui/IndexPath.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kit {
class Object;
class TableView;
class TableViewCell;
}

namespace console {

// Cells for the rows a table has not made cells for (rows out of its view):
// the presenter draws the rows the terminal shows, while the table only
// makes cells for the rows its height shows. Found by table and object. Each is made by the row's cell class and bound to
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
    struct Key {
        const kit::TableView* table;
        const kit::Object* object;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            return std::hash<const void*>()(key.table) * 31 + std::hash<const void*>()(key.object);
        }
    };
    struct Entry {
        std::weak_ptr<kit::Object> object;
        int reloadCount;
        std::shared_ptr<kit::TableViewCell> cell;
        bool used;
    };
    std::unordered_map<Key, Entry, KeyHash> entries_;
};

}
