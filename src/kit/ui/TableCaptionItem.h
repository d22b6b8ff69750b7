/*
 * A text row item with a caption. displayText joins them as "caption: text", or gives the text
 * alone when the caption is empty.
 */
#pragma once

#include "kit/ui/TableTextItem.h"

namespace kit {

// A text with a small caption to its left ("Name: value").
class TableCaptionItem : public TableTextItem {
public:
    TableCaptionItem() = default;
    TableCaptionItem(std::string text, std::string caption, std::string url = {})
        : TableTextItem(std::move(text), std::move(url))
        , caption_(std::move(caption))
    {
    }
    static std::shared_ptr<TableCaptionItem> make(std::string text, std::string caption, std::string url = {})
    {
        return std::make_shared<TableCaptionItem>(std::move(text), std::move(caption), std::move(url));
    }

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { caption_ = std::move(caption); }

    // For caption "Name" and text "value" this gives "Name: value"; an empty caption drops the
    // colon as well.
    std::string displayText() const override { return caption_.empty() ? text() : caption_ + ": " + text(); }
    std::string typeName() const override { return "TableCaptionItem"; }

private:
    std::string caption_;
};

}
