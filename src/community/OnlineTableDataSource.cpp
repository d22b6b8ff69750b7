/*
 * Picks a forum-item cell for ForumTableItem rows and leaves every other row to the base class. It
 * also gives the table a fixed side index of "#" followed by "A" to "Z".
 */
#include "community/OnlineTableDataSource.h"

#include "core/ForumTableItem.h"
#include "core/ForumTableItemCell.h"

namespace cq {

const kit::TableCellClass& OnlineTableDataSource::cellClassForObject(const kit::TableView& table, const kit::Object& object) const
{
    if (dynamic_cast<const ForumTableItem*>(&object))
        return kit::TableCellClass::of<ForumTableItemCell>();
    return kit::TableSectionedDataSource::cellClassForObject(table, object);
}

std::vector<std::string> OnlineTableDataSource::sectionIndexTitles(const kit::TableView&) const
{
    // The index is always these 27 titles, whatever sections the table holds at the time.
    std::vector<std::string> titles { "#" };
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        titles.emplace_back(1, letter);
    return titles;
}

}
