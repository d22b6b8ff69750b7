#pragma once

#include "kit/ui/TableListDataSource.h"

namespace cq {

// The articles of a news section and the row under them.
class NewsSectionTableDataSource : public kit::TableListDataSource {
public:
    using kit::TableListDataSource::TableListDataSource;

    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override;
};

}
