#pragma once

#include "kit/ui/TableSectionedDataSource.h"

namespace cq {

// The registration form's sections; its text rows draw as RegisterTableViewRulesCell.
class RegisterTableViewDataSource : public kit::TableSectionedDataSource {
public:
    using kit::TableSectionedDataSource::TableSectionedDataSource;

    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override;
};

}
