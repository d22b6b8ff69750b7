#pragma once

#include "core/CaptionLabelCell.h"

#include <memory>

namespace cq {

// Draws a CQTableLongTextItem: its caption wrapped over as many lines as it
// needs, in the frame the toolkit's text cell gives its own label.
class CQTableLongTextItemCell : public CaptionLabelCell {
public:
    // Taller text is cut off rather than making a row no one can scroll past.
    static constexpr double kMaxTextHeight = 2000;

    CQTableLongTextItemCell();

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void layoutSubviews() override;

    std::string typeName() const override { return "CQTableLongTextItemCell"; }
};

}
