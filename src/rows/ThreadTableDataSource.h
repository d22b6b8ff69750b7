#pragma once

#include "kit/ui/TableSectionedDataSource.h"

namespace cq {

// The rows of a thread, an article, a conversation or a private message:
// posts, the title and button rows, ad rows, the recipients and the pager.
class ThreadTableDataSource : public kit::TableSectionedDataSource {
public:
    using kit::TableSectionedDataSource::TableSectionedDataSource;

    static std::shared_ptr<ThreadTableDataSource> make(std::vector<Section> items, std::vector<std::string> sections)
    {
        return std::make_shared<ThreadTableDataSource>(std::move(items), std::move(sections));
    }

    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override;
};

}
