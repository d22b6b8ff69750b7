#pragma once

#include "kit/base/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace kit {

class TableView;
class TableViewCell;

// What the platform called a cell class: how to make a cell, its reuse
// identifier, and the static row height it gives for an object. A data
// source answers one of these for each row item:
//
//     return TableCellClass::of<ButtonTableItemCell>();
//
// The cell class must be default-constructible and may declare
//     static double rowHeightForObject(const TableView&, const Object&);
// (a cell class that does not inherits its base's). A class that declares
//     static constexpr bool kReusesCells = false;
// makes its cells without a reuse identifier: every row gets a cell of its
// own, released when the row leaves the view or the table reloads.
class TableCellClass {
public:
    template<class Cell>
    static const TableCellClass& of()
    {
        static const TableCellClass instance(
            demangle(typeid(Cell).name()),
            [] { return std::static_pointer_cast<TableViewCell>(std::make_shared<Cell>()); },
            [](const TableView& table, const Object& object) { return Cell::rowHeightForObject(table, object); },
            reusesCells<Cell>());
        return instance;
    }

    // The reuse identifier: the class's qualified name, so two classes never
    // share cells.
    const std::string& name() const { return name_; }
    // Whether the table keeps cells of this class for other rows.
    bool reusable() const { return reusable_; }
    std::shared_ptr<TableViewCell> make() const { return make_(); }
    double rowHeight(const TableView& table, const Object& object) const { return rowHeight_(table, object); }

    bool operator==(const TableCellClass& other) const { return name_ == other.name_; }

    static std::string demangle(const char* name);

private:
    template<class Cell>
    static constexpr bool reusesCells()
    {
        if constexpr (requires { Cell::kReusesCells; })
            return Cell::kReusesCells;
        return true;
    }

    TableCellClass(std::string name, std::function<std::shared_ptr<TableViewCell>()> make,
        std::function<double(const TableView&, const Object&)> rowHeight, bool reusable)
        : name_(std::move(name))
        , make_(std::move(make))
        , rowHeight_(std::move(rowHeight))
        , reusable_(reusable)
    {
    }

    std::string name_;
    std::function<std::shared_ptr<TableViewCell>()> make_;
    std::function<double(const TableView&, const Object&)> rowHeight_;
    bool reusable_ = true;
};

}
