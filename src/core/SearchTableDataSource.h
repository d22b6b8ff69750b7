#pragma once

#include "kit/ui/TableSectionedDataSource.h"

namespace cq {

// The sections of the search and moderation forms; choice rows draw as
// plain text rows.
class SearchTableDataSource : public kit::TableSectionedDataSource {
public:
    using kit::TableSectionedDataSource::TableSectionedDataSource;

    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override;
};

}
