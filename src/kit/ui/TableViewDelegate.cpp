/*
 * Supplies the table delegate's default answers. Taps, cell display and touches are ignored.
 * Heights come back empty so the table uses its own. The editing style follows the table's data
 * source.
 */
#include "kit/ui/TableViewDelegate.h"

#include "kit/ui/TableView.h"

namespace kit {

void TableViewDelegate::didSelectRowAtIndexPath(TableView&, const IndexPath&)
{
}

void TableViewDelegate::accessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath&)
{
}

std::optional<double> TableViewDelegate::heightForRowAtIndexPath(const TableView&, const IndexPath&)
{
    // Returning nullopt rather than a number lets the table tell "no answer" apart from a height
    // of zero.
    return std::nullopt;
}

std::optional<double> TableViewDelegate::heightForHeaderInSection(const TableView&, int)
{
    return std::nullopt;
}

TableViewCellEditingStyle TableViewDelegate::editingStyleForRowAtIndexPath(TableView& table, const IndexPath& indexPath)
{
    auto source = table.dataSource();
    // With no data source, a row counts as not editable, so its style is None.
    return source && source->canEditRowAtIndexPath(table, indexPath) ? TableViewCellEditingStyle::Delete
                                                                     : TableViewCellEditingStyle::None;
}

bool TableViewDelegate::shouldIndentWhileEditingRowAtIndexPath(TableView&, const IndexPath&)
{
    return true;
}

void TableViewDelegate::willDisplayCell(TableView&, TableViewCell&, const IndexPath&)
{
}

void TableViewDelegate::touchesBegan(TableView&, const std::vector<Touch>&, const TouchEvent&)
{
}

void TableViewDelegate::touchesEnded(TableView&, const std::vector<Touch>&, const TouchEvent&)
{
}

}
