#pragma once

#include "kit/ui/TableSectionedDataSource.h"

namespace cq {

// The sections of the "Profile" segment: field groups and actions. Three-button
// rows draw with their own cell; the toolkit draws the others.
class ProfileProfileTableDataSource : public kit::TableSectionedDataSource {
public:
    using kit::TableSectionedDataSource::TableSectionedDataSource;

    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override;
};

}
