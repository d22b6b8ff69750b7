#include "console/frame/TableCursors.h"

#include "kit/ui/Display.h"
#include "kit/ui/TableView.h"

#include <algorithm>

namespace console {

std::optional<kit::IndexPath> TableCursors::cursorFor(const kit::TableView& table) const
{
    kit::IndexPath wanted;
    for (const auto& e : entries_)
        if (e.key == &table && !e.table.expired())
            wanted = e.indexPath;
    if (table.isValid(wanted))
        return wanted;
    // The nearest row at or before the stored one, else the first row after it.
    for (int s = std::min(wanted.section, table.numberOfSections() - 1); s >= 0; --s) {
        const int rows = table.numberOfRowsInSection(s);
        if (rows > 0)
            return kit::IndexPath { s, s == wanted.section ? std::min(wanted.row, rows - 1) : rows - 1 };
    }
    for (int s = 0; s < table.numberOfSections(); ++s)
        if (table.numberOfRowsInSection(s) > 0)
            return kit::IndexPath { s, 0 };
    return std::nullopt;
}

void TableCursors::setCursor(const std::shared_ptr<kit::TableView>& table, kit::IndexPath indexPath)
{
    std::erase_if(entries_, [&](const Entry& e) { return e.table.expired() || e.key == table.get(); });
    entries_.push_back({ table, table.get(), indexPath });
    // The cursor is part of what the screen shows.
    kit::Display::setNeeded();
}

}
