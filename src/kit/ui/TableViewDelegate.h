#pragma once

#include "kit/ui/IndexPath.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/Touch.h"

#include <optional>
#include <vector>

namespace kit {

class TableView;
class TableViewCell;

// What a table tells its delegate and asks it. Every call has the
// platform's default, so a delegate implements only what it needs; the
// optional touch calls arrive in the table's touch pipeline (see TableView).
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void didSelectRowAtIndexPath(TableView& table, const IndexPath& indexPath);
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView& table, const IndexPath& indexPath);

    // No answer: the table's row height (or the cell class's, with variable heights).
    virtual std::optional<double> heightForRowAtIndexPath(const TableView& table, const IndexPath& indexPath);
    // No answer: the table's own header height for the section.
    virtual std::optional<double> heightForHeaderInSection(const TableView& table, int section);

    // Delete for rows the data source lets edit, none for others.
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView& table, const IndexPath& indexPath);
    virtual bool shouldIndentWhileEditingRowAtIndexPath(TableView& table, const IndexPath& indexPath);

    virtual void willDisplayCell(TableView& table, TableViewCell& cell, const IndexPath& indexPath);
    virtual void touchesBegan(TableView& table, const std::vector<Touch>& touches, const TouchEvent& event);
    virtual void touchesEnded(TableView& table, const std::vector<Touch>& touches, const TouchEvent& event);
};

}
