#pragma once

#include "kit/ui/TableListDataSource.h"

namespace cq {

// The directory list's one section: category and forum rows, and the
// "Load More Forums" row.
class CategoryTableDataSource : public kit::TableListDataSource {
public:
    using kit::TableListDataSource::TableListDataSource;

    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override;
};

}
