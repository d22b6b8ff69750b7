#pragma once

#include "kit/ui/TableSectionedDataSource.h"

namespace cq {

// The poll's two sections: the chart and option rows get their own cells.
class PollTableDataSource : public kit::TableSectionedDataSource {
public:
    using kit::TableSectionedDataSource::TableSectionedDataSource;

    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override;
};

}
