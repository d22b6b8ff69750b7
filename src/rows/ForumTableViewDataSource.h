#pragma once

#include "kit/ui/TableSectionedDataSource.h"

namespace cq {

// The sections of a forum's lists: threads, stickies, announcements,
// sub-forums, search results and the rows between them. The private-message,
// conversation and subscription lists derive from it for its cells and its
// empty-list texts.
class ForumTableViewDataSource : public kit::TableSectionedDataSource {
public:
    using kit::TableSectionedDataSource::TableSectionedDataSource;

    static std::shared_ptr<ForumTableViewDataSource> make(std::vector<Section> items, std::vector<std::string> sections)
    {
        return std::make_shared<ForumTableViewDataSource>(std::move(items), std::move(sections));
    }

    const kit::TableCellClass& cellClassForObject(const kit::TableView& table, const kit::Object& object) const override;
    std::string titleForEmpty() const override;
    std::string subtitleForEmpty() const override;

    // A search that found nothing says so, not that nothing may be seen.
    void setSearchResults(bool on) { searchResults_ = on; }

private:
    bool searchResults_ = false;
};

}
