#pragma once

#include "kit/ui/TableViewDataSource.h"

#include <memory>
#include <vector>

namespace kit {

// One section of rows. A delete removes the row, a move reorders the rows;
// whether a row may be edited or moved is a subclass's answer.
class TableListDataSource : public TableViewDataSource {
public:
    TableListDataSource() = default;
    explicit TableListDataSource(std::vector<std::shared_ptr<Object>> items)
        : items_(std::move(items))
    {
    }
    static std::shared_ptr<TableListDataSource> make(std::vector<std::shared_ptr<Object>> items)
    {
        return std::make_shared<TableListDataSource>(std::move(items));
    }

    std::vector<std::shared_ptr<Object>>& items() { return items_; }
    const std::vector<std::shared_ptr<Object>>& items() const { return items_; }

    int numberOfSections(const TableView& table) const override;
    int numberOfRowsInSection(const TableView& table, int section) const override;
    std::shared_ptr<Object> objectAtIndexPath(const TableView& table, const IndexPath& indexPath) const override;
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle style, const IndexPath& indexPath) override;
    void moveRowAtIndexPath(TableView& table, const IndexPath& from, const IndexPath& to) override;

private:
    std::vector<std::shared_ptr<Object>> items_;
};

}
