#pragma once

#include "kit/ui/TableViewDataSource.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

// Sections of rows, each with a header title. A delete removes the row, a
// move takes the row out of its section and puts it in at the target;
// whether a row may be edited or moved is a subclass's answer.
class TableSectionedDataSource : public TableViewDataSource {
public:
    using Section = std::vector<std::shared_ptr<Object>>;

    TableSectionedDataSource() = default;
    // One array of items per title; a missing array is an empty section and
    // a missing title the empty text.
    TableSectionedDataSource(std::vector<Section> items, std::vector<std::string> sections)
        : items_(std::move(items))
        , sections_(std::move(sections))
    {
    }
    static std::shared_ptr<TableSectionedDataSource> make(std::vector<Section> items, std::vector<std::string> sections)
    {
        return std::make_shared<TableSectionedDataSource>(std::move(items), std::move(sections));
    }

    std::vector<Section>& items() { return items_; }
    const std::vector<Section>& items() const { return items_; }
    std::vector<std::string>& sections() { return sections_; }
    const std::vector<std::string>& sections() const { return sections_; }
    // Appends a section.
    void addSection(std::string title, Section items);

    int numberOfSections(const TableView& table) const override;
    int numberOfRowsInSection(const TableView& table, int section) const override;
    std::shared_ptr<Object> objectAtIndexPath(const TableView& table, const IndexPath& indexPath) const override;
    std::string titleForHeaderInSection(const TableView& table, int section) const override;
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle style, const IndexPath& indexPath) override;
    void moveRowAtIndexPath(TableView& table, const IndexPath& from, const IndexPath& to) override;

private:
    Section* section(int index);

    std::vector<Section> items_;
    std::vector<std::string> sections_;
};

}
