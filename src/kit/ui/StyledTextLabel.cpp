/*
 * Shows a shared styled text inside a content inset. The label pushes its font and width into the
 * text, and registers as the text's delegate so redraw requests reach it. Points are mapped
 * between label and text coordinates by subtracting or adding the inset. A touch keeps the
 * tappable node found where it began until endTouch.
 */
#include "kit/ui/StyledTextLabel.h"

#include "kit/ui/StyleSheet.h"
#include "kit/ui/StyledFrame.h"
#include "kit/ui/StyledNode.h"

namespace kit {

StyledTextLabel::StyledTextLabel(Rect frame)
    : View(frame)
    , font_(StyleSheet::global()->font())
{
}

StyledTextLabel::~StyledTextLabel()
{
    // A text nobody shows stops loading its pictures.
    if (text_) text_->setDelegate({});
}

void StyledTextLabel::setText(std::shared_ptr<StyledText> text)
{
    // The same text is a no-op, so the highlight and delegate stay as they are.
    if (text == text_) return;
    setNeedsDisplay();
    // The highlighted node points into the old text's tree, so it is cleared before the swap.
    highlightedNode_ = nullptr;
    if (text_) text_->setDelegate({});
    text_ = std::move(text);
    if (!text_) return;
    text_->setFont(font_);
    // The lock yields null when no shared pointer owns the label; the text is then left without a
    // delegate.
    auto self = std::dynamic_pointer_cast<StyledTextLabel>(weak_from_this().lock());
    if (self) text_->setDelegate(std::weak_ptr<StyledTextDelegate>(std::static_pointer_cast<StyledTextDelegate>(self)));
}

void StyledTextLabel::setFont(Font font)
{
    font_ = std::move(font);
    if (text_) text_->setFont(font_);
}

const StyledNode* StyledTextLabel::tappableNodeAt(Point point) const
{
    if (!text_) return nullptr;
    // Label to text coordinates: with an inset of left 8 and top 4, a touch at (20, 10) tests (12,
    // 6).
    const StyledFrame* frame = text_->hitTest({ point.x - contentInset_.left, point.y - contentInset_.top });
    // A hit on plain text inside a link reports the link element, not the text run.
    return frame && frame->node ? frame->node->tappableAncestor() : nullptr;
}

std::optional<Point> StyledTextLabel::pointForNode(const StyledNode& node) const
{
    if (!text_) return std::nullopt;
    const StyledFrame* frame = text_->getFrameForNode(node);
    if (!frame) return std::nullopt;
    const Rect r = frame->bounds();
    // The reverse of tappableNodeAt: the frame's middle, shifted back out by the inset.
    return Point { r.midX() + contentInset_.left, r.midY() + contentInset_.top };
}

void StyledTextLabel::beginTouch(Point point)
{
    highlightedNode_ = tappableNodeAt(point);
}

void StyledTextLabel::endTouch()
{
    highlightedNode_ = nullptr;
}

void StyledTextLabel::styledTextNeedsDisplay(StyledText&)
{
    ++displayCount_;
    setNeedsDisplay();
}

Size StyledTextLabel::sizeThatFits(Size limit) const
{
    if (!text_) return { limit.width, contentInset_.vertical() };
    // Though const, this sets the text's width. For example, limit 320 with a horizontal inset of
    // 16 lays out at 304, and the inset's vertical part is added to the height.
    text_->setWidth(limit.width - contentInset_.horizontal());
    return { limit.width, text_->height() + contentInset_.vertical() };
}

std::string StyledTextLabel::describeDetails() const
{
    return text_ ? "\"" + text_->description() + "\"" : std::string();
}

}
