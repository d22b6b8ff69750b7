/*
 * Gives every data source its shared behaviour on top of the three lookups a subclass must supply.
 * Objects and index titles are found by scanning sections and rows. A cell class is picked from
 * the row object's dynamic type, and cells are dequeued or made, then bound. The file also tests
 * emptiness and supplies default titles and editing answers. Every scan goes through
 * numberOfSections, numberOfRowsInSection and objectAtIndexPath, so overriding those three is
 * enough for the rest to follow.
 */
#include "kit/ui/TableViewDataSource.h"

#include "kit/base/Localization.h"
#include "kit/ui/Control.h"
#include "kit/ui/TableActivityItem.h"
#include "kit/ui/TableActivityItemCell.h"
#include "kit/ui/TableCaptionItem.h"
#include "kit/ui/TableCaptionItemCell.h"
#include "kit/ui/TableControlCell.h"
#include "kit/ui/TableControlItem.h"
#include "kit/ui/TableFlushViewCell.h"
#include "kit/ui/TableImageItem.h"
#include "kit/ui/TableImageItemCell.h"
#include "kit/ui/TableSubtitleItem.h"
#include "kit/ui/TableSubtitleItemCell.h"
#include "kit/ui/TableTextItem.h"
#include "kit/ui/TableTextItemCell.h"
#include "kit/ui/TableView.h"

namespace kit {

std::optional<IndexPath> TableViewDataSource::indexPathForObject(const TableView& table, const Object& object) const
{
    int sections = numberOfSections(table);
    for (int s = 0; s < sections; ++s) {
        int rows = numberOfRowsInSection(table, s);
        for (int r = 0; r < rows; ++r) {
            // Matches by address, not by value, so an equal but distinct object is not found. The
            // scan visits every row, so its cost grows with the row count.
            if (objectAtIndexPath(table, { s, r }).get() == &object) {
                return IndexPath { s, r };
            }
        }
    }
    return std::nullopt;
}

std::string TableViewDataSource::titleForHeaderInSection(const TableView&, int) const
{
    return {};
}

std::string TableViewDataSource::titleForFooterInSection(const TableView&, int) const
{
    return {};
}

std::vector<std::string> TableViewDataSource::sectionIndexTitles(const TableView&) const
{
    return {};
}

int TableViewDataSource::sectionForSectionIndexTitle(const TableView& table, const std::string& title, int) const
{
    // An empty entry would match every title through starts_with, so it maps to no section.
    if (title.empty()) {
        return -1;
    }
    int sections = numberOfSections(table);
    for (int s = 0; s < sections; ++s) {
        // Prefix match, first hit wins: with headers "Apples" and "Avocados", the entry "A" gives
        // section 0.
        if (titleForHeaderInSection(table, s).starts_with(title)) {
            return s;
        }
    }
    return -1;
}

const TableCellClass& TableViewDataSource::cellClassForObject(const TableView&, const Object& object) const
{
    // The more specific text items first: they are text items too.
    if (dynamic_cast<const TableCaptionItem*>(&object)) {
        return TableCellClass::of<TableCaptionItemCell>();
    }
    if (dynamic_cast<const TableSubtitleItem*>(&object)) {
        return TableCellClass::of<TableSubtitleItemCell>();
    }
    if (dynamic_cast<const TableImageItem*>(&object)) {
        return TableCellClass::of<TableImageItemCell>();
    }
    if (dynamic_cast<const TableTextItem*>(&object)) {
        return TableCellClass::of<TableTextItemCell>();
    }
    // A row object that is itself a Control gets the control cell here, before the general View
    // check below can give it the flush view cell.
    if (dynamic_cast<const TableControlItem*>(&object) || dynamic_cast<const Control*>(&object)) {
        return TableCellClass::of<TableControlCell>();
    }
    if (dynamic_cast<const TableActivityItem*>(&object)) {
        return TableCellClass::of<TableActivityItemCell>();
    }
    // Any other view fills a flush cell; an object of none of these types gets the plain cell.
    if (dynamic_cast<const View*>(&object)) {
        return TableCellClass::of<TableFlushViewCell>();
    }
    return TableCellClass::of<TableViewCell>();
}

std::shared_ptr<TableViewCell> TableViewDataSource::cellForRowAtIndexPath(TableView& table, const IndexPath& indexPath)
{
    auto object = objectAtIndexPath(table, indexPath);
    // A null object still gets a plain cell, so the table receives a cell for every row.
    const TableCellClass& cellClass = object ? cellClassForObject(table, *object) : TableCellClass::of<TableViewCell>();
    // Reuse is keyed by the cell class's name, so cells are recycled only within one class; a new
    // cell is made only when that queue is empty.
    auto cell = table.dequeueReusableCell(cellClass.name());
    if (!cell) {
        cell = table.makeCell(cellClass);
    }
    // Reused cells are bound too, so each shows this row's object.
    cell->setObject(object);
    return cell;
}

bool TableViewDataSource::isEmpty(const TableView& table) const
{
    // A table with no sections, or with only zero-row sections, counts as empty.
    int sections = numberOfSections(table);
    for (int s = 0; s < sections; ++s) {
        if (numberOfRowsInSection(table, s) > 0) {
            return false;
        }
    }
    return true;
}

std::string TableViewDataSource::titleForLoading(bool reloading) const
{
    return reloading ? localized("Updating...") : localized("Loading...");
}

std::string TableViewDataSource::titleForError() const
{
    return localized("Error");
}

bool TableViewDataSource::canEditRowAtIndexPath(const TableView&, const IndexPath&) const
{
    // Both answers are false by default, so the default delegate's editing style is None for every
    // row.
    return false;
}

bool TableViewDataSource::canMoveRowAtIndexPath(const TableView&, const IndexPath&) const
{
    return false;
}

// A no-op: a committed delete or insert changes nothing until a subclass overrides this.
void TableViewDataSource::commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&)
{
}

void TableViewDataSource::moveRowAtIndexPath(TableView&, const IndexPath&, const IndexPath&)
{
}

}
