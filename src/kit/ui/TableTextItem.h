/*
 * Carries one text for a table row and passes the optional link and accessory addresses to the
 * inherited item setters. The text also serves as displayText, which the table prints when it
 * describes its rows.
 */
#pragma once

#include "kit/ui/TableItem.h"

#include <memory>
#include <string>

namespace kit {

// A row of one text.
class TableTextItem : public TableItem {
public:
    TableTextItem() = default;
    explicit TableTextItem(std::string text, std::string url = {}, std::string accessoryURL = {})
        : text_(std::move(text))
    {
        // Stored through the base class setters, so URL() and accessoryURL() read them back.
        setURL(std::move(url));
        setAccessoryURL(std::move(accessoryURL));
    }
    static std::shared_ptr<TableTextItem> make(std::string text, std::string url = {}, std::string accessoryURL = {})
    {
        return std::make_shared<TableTextItem>(std::move(text), std::move(url), std::move(accessoryURL));
    }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    std::string displayText() const override { return text_; }
    std::string typeName() const override { return "TableTextItem"; }

private:
    std::string text_;
};

}
