#pragma once

#include "kit/ui/Label.h"
#include "kit/ui/TableTextItemCell.h"

#include <memory>

namespace cq {

// A text cell that draws its row with a caption label of its own in place of
// the toolkit's label, on the style sheet's cell background. The caption
// lights up with the row, as the toolkit's own label does.
class CaptionLabelCell : public kit::TableTextItemCell {
public:
    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;

    const std::shared_ptr<kit::Label>& captionLabel() const { return caption_; }

protected:
    // The caption is left-aligned on a clear background in the sheet's text
    // colours; a subclass sets its font and how it wraps.
    CaptionLabelCell();

    // After the toolkit's setObject(): hides the toolkit's label (which only
    // lends its frame) and puts the sheet's cell background behind the row.
    void standInForTextLabel();
    // Lights the caption as the toolkit's label is lit.
    void matchCaptionHighlight();

private:
    std::shared_ptr<kit::Label> caption_;
};

}
