#pragma once

#include "kit/base/Value.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/TableCellClass.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

class TableView;
class TableViewCell;

enum class TableViewCellEditingStyle { None, Delete, Insert };

// What a table shows: sections of row objects (table items, or views such as
// text fields and ad pages), their cell classes, section titles and the
// texts of the empty and loading states. Every lookup is safe for any index:
// out of range gives nothing.
class TableViewDataSource : public Object {
public:
    virtual int numberOfSections(const TableView& table) const = 0;
    virtual int numberOfRowsInSection(const TableView& table, int section) const = 0;
    virtual std::shared_ptr<Object> objectAtIndexPath(const TableView& table, const IndexPath& indexPath) const = 0;
    // Where an object is, by identity.
    virtual std::optional<IndexPath> indexPathForObject(const TableView& table, const Object& object) const;

    virtual std::string titleForHeaderInSection(const TableView& table, int section) const;
    virtual std::string titleForFooterInSection(const TableView& table, int section) const;
    // The side index ("#", "A", ...); empty for none.
    virtual std::vector<std::string> sectionIndexTitles(const TableView& table) const;
    // The section an index entry goes to: the first whose title begins with
    // the entry, or -1.
    virtual int sectionForSectionIndexTitle(const TableView& table, const std::string& title, int index) const;

    // The toolkit's mapping of row objects to cells; subclasses test their
    // own item classes first and fall back to this.
    virtual const TableCellClass& cellClassForObject(const TableView& table, const Object& object) const;
    // Dequeues or makes a cell of the object's class and binds the object.
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& indexPath);

    // No row in any section.
    virtual bool isEmpty(const TableView& table) const;
    virtual std::string titleForLoading(bool reloading) const;
    virtual std::string titleForEmpty() const { return {}; }
    virtual std::string subtitleForEmpty() const { return {}; }
    virtual std::string imageForEmpty() const { return {}; }
    virtual std::string titleForError() const;
    virtual std::string subtitleForError() const { return {}; }
    virtual std::string imageForError() const { return {}; }

    // Editing. Nothing is editable unless a subclass says so.
    virtual bool canEditRowAtIndexPath(const TableView& table, const IndexPath& indexPath) const;
    virtual bool canMoveRowAtIndexPath(const TableView& table, const IndexPath& indexPath) const;
    virtual void commitEditingStyle(TableView& table, TableViewCellEditingStyle style, const IndexPath& indexPath);
    virtual void moveRowAtIndexPath(TableView& table, const IndexPath& from, const IndexPath& to);
};

}
