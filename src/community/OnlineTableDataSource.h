#pragma once

#include "kit/ui/TableSectionedDataSource.h"

#include <string>
#include <vector>

namespace cq {

// The sections of the who's-online list, with the side index "#", "A" to "Z".
class OnlineTableDataSource : public kit::TableSectionedDataSource {
public:
    using kit::TableSectionedDataSource::TableSectionedDataSource;

    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override;
    std::vector<std::string> sectionIndexTitles(const kit::TableView& table) const override;
};

}
