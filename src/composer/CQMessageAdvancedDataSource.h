#pragma once

#include "kit/ui/TableSectionedDataSource.h"

namespace cq {

// The advanced screen's rows: attachment rows are drawn by their own cell,
// every other row as the toolkit draws it.
class CQMessageAdvancedDataSource : public kit::TableSectionedDataSource {
public:
    using TableSectionedDataSource::TableSectionedDataSource;

    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override;
};

}
