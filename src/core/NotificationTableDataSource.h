#pragma once

#include "kit/ui/TableSectionedDataSource.h"

#include <memory>
#include <string>
#include <vector>

namespace cq {

// The grouped rows of the notices and of the push account form: button rows
// and bare controls get the system's own cells, everything else the kit's.
class NotificationTableDataSource : public kit::TableSectionedDataSource {
public:
    using kit::TableSectionedDataSource::TableSectionedDataSource;

    static std::shared_ptr<NotificationTableDataSource> initWithItems(std::vector<Section> items, std::vector<std::string> sections)
    {
        return std::make_shared<NotificationTableDataSource>(std::move(items), std::move(sections));
    }

    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override;
};

}
