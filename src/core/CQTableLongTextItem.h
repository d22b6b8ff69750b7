#pragma once

#include "kit/ui/Color.h"
#include "kit/ui/TableTextItem.h"

#include <memory>
#include <optional>
#include <string>

namespace cq {

// A row of wrapped text of any length with an optional colour: hints and notes.
class CQTableLongTextItem : public kit::TableTextItem {
public:
    CQTableLongTextItem() = default;

    static std::shared_ptr<CQTableLongTextItem> itemWithCaption(std::optional<std::string> caption);
    static std::shared_ptr<CQTableLongTextItem> itemWithCaption(std::optional<std::string> caption, std::string URL);

    const std::optional<std::string>& caption() const { return caption_; }
    void setCaption(std::optional<std::string> caption) { caption_ = std::move(caption); }
    // Nothing keeps the style sheet's text colour.
    const std::optional<kit::Color>& captionColor() const { return captionColor_; }
    void setCaptionColor(std::optional<kit::Color> color) { captionColor_ = color; }

    std::string displayText() const override { return caption_.value_or(std::string()); }
    std::string typeName() const override { return "CQTableLongTextItem"; }

private:
    std::optional<std::string> caption_;
    std::optional<kit::Color> captionColor_;
};

}
