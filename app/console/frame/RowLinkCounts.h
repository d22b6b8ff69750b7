#pragma once

#include <map>
#include <memory>
#include <optional>

namespace kit {
class Object;
class TableView;
}

namespace console {

// How many numbered links each row of a list drew, kept between frames: a
// list that draws only the rows near the cursor numbers its links after
// those of the rows above, so a link keeps its number while the list
// scrolls. A reload or another list starts afresh.
class RowLinkCounts {
public:
    std::optional<int> countFor(const kit::TableView& table, const std::shared_ptr<kit::Object>& object) const;
    void setCount(const kit::TableView& table, const std::shared_ptr<kit::Object>& object, int count);

private:
    bool holds(const kit::TableView& table) const;

    std::weak_ptr<const kit::TableView> table_;
    int reloadCount_ = -1;
    std::map<const kit::Object*, std::pair<std::weak_ptr<kit::Object>, int>> counts_;
};

}
