/*
 * A table row item that carries only a loading text. displayText returns that text unchanged, so
 * tests and presenters read the same words the cell shows.
 */
#pragma once

#include "kit/ui/TableItem.h"

namespace kit {

// A row with a spinner and a text ("Loading...").
class TableActivityItem : public TableItem {
public:
    TableActivityItem() = default;
    explicit TableActivityItem(std::string text)
        : text_(std::move(text))
    {
    }
    static std::shared_ptr<TableActivityItem> make(std::string text)
    {
        return std::make_shared<TableActivityItem>(std::move(text));
    }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    std::string displayText() const override { return text_; }
    std::string typeName() const override { return "TableActivityItem"; }

private:
    std::string text_;
};

}
