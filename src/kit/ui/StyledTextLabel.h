#pragma once

#include "kit/ui/Font.h"
#include "kit/ui/StyledText.h"
#include "kit/ui/StyledTextDelegate.h"
#include "kit/ui/View.h"

#include <memory>
#include <optional>

namespace kit {

class StyledNode;

// Shows a styled text inside a content inset. The label is the text's
// delegate while it shows it, so a picture that arrives redraws it. A table
// tracks touches on the label: the link, button or picture under a touch is
// the highlighted node until the touch ends (see TableView).
class StyledTextLabel : public View, public StyledTextDelegate {
public:
    explicit StyledTextLabel(Rect frame = {});
    ~StyledTextLabel() override;

    const std::shared_ptr<StyledText>& text() const { return text_; }
    // Gives the text the label's font and becomes its delegate; the text
    // shown before loses its delegate.
    void setText(std::shared_ptr<StyledText> text);
    const Font& font() const { return font_; }
    void setFont(Font font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = color; }
    const EdgeInsets& contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets inset) { contentInset_ = inset; }

    // The link, button or picture under a point of the label, or null.
    const StyledNode* tappableNodeAt(Point point) const;
    // Where a node is drawn: the middle of its first frame, in the label's
    // coordinates; none when the text does not show it.
    std::optional<Point> pointForNode(const StyledNode& node) const;

    // Touches, as the table reports them.
    const StyledNode* highlightedNode() const { return highlightedNode_; }
    void beginTouch(Point point);
    void endTouch();

    // How often the text asked to be drawn again.
    int displayCount() const { return displayCount_; }
    void styledTextNeedsDisplay(StyledText& text) override;

    // The width goes to the text (less the inset); the height is the text's.
    Size sizeThatFits(Size limit) const override;
    std::string typeName() const override { return "StyledTextLabel"; }

protected:
    std::string describeDetails() const override;

private:
    std::shared_ptr<StyledText> text_;
    Font font_;
    Color textColor_ = Color::black();
    EdgeInsets contentInset_;
    const StyledNode* highlightedNode_ = nullptr;
    int displayCount_ = 0;
};

}
