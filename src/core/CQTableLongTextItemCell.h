#pragma once

#include "kit/ui/Label.h"
#include "kit/ui/TableTextItemCell.h"

#include <memory>

namespace cq {

// Draws a CQTableLongTextItem: its caption wrapped over as many lines as it
// needs, in the frame the toolkit's text cell gives its own label.
class CQTableLongTextItemCell : public kit::TableTextItemCell {
public:
    // Taller text is cut off rather than making a row no one can scroll past.
    static constexpr double kMaxTextHeight = 2000;

    CQTableLongTextItemCell();

    static double rowHeightForObject(const kit::TableView& table, const kit::Object& object);

    void setObject(const std::shared_ptr<kit::Object>& object) override;
    void layoutSubviews() override;
    // The caption lights up with the row, as the toolkit's own label does.
    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;

    const std::shared_ptr<kit::Label>& captionLabel() const { return caption_; }
    std::string typeName() const override { return "CQTableLongTextItemCell"; }

private:
    std::shared_ptr<kit::Label> caption_;
};

}
