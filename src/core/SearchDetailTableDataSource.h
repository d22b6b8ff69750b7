/*
 * The option picker's data source: TableListDataSource with its constructors inherited and two
 * overrides, one choosing the checkmark cell class and one setting the selection style.
 */
#pragma once

#include "kit/ui/TableListDataSource.h"

namespace cq {

// The option picker's one list of choices.
class SearchDetailTableDataSource : public kit::TableListDataSource {
public:
    using kit::TableListDataSource::TableListDataSource;

    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& table, const kit::IndexPath& indexPath) override;
};

}
