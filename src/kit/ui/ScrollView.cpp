/*
 * Moves the content offset by code or by a simulated drag and passes each move through the virtual
 * didScroll and didEndDragging hooks to the delegate. No offset is clamped to the content size.
 */
#include "kit/ui/ScrollView.h"

#include <algorithm>

namespace kit {

void ScrollView::setContentOffset(Point p, bool animated)
{
    lastAnimated_ = animated;
    if (p == contentOffset_) return;
    contentOffset_ = p;
    didScroll();
}

// Example: frame height 100, offset y 0, rect y 150 height 30: maxY 180 exceeds 100, so y becomes
// min(150, 80) = 80, the rect's bottom at the view's bottom; for a rect taller than the view the
// min keeps its top shown.
void ScrollView::scrollRectToVisible(const Rect& rect, bool animated)
{
    Point p = contentOffset_;
    const Rect& f = frame();
    if (rect.y < p.y)
        p.y = rect.y;
    else if (rect.maxY() > p.y + f.height)
        p.y = std::min(rect.y, rect.maxY() - f.height);
    if (rect.x < p.x)
        p.x = rect.x;
    else if (rect.maxX() > p.x + f.width)
        p.x = std::min(rect.x, rect.maxX() - f.width);
    // The animated flag is recorded even when the offset does not move.
    setContentOffset(p, animated);
}

void ScrollView::dragTo(Point offset, bool willDecelerate)
{
    if (!scrollEnabled_) return;
    lastAnimated_ = false;
    if (offset != contentOffset_) {
        contentOffset_ = offset;
        didScroll();
    }
    // Sent even when the offset did not change.
    didEndDragging(willDecelerate);
}

void ScrollView::didScroll()
{
    if (auto d = delegate_.lock()) d->scrollViewDidScroll(*this);
}

void ScrollView::didEndDragging(bool willDecelerate)
{
    if (auto d = delegate_.lock()) d->scrollViewDidEndDragging(*this, willDecelerate);
}

std::string ScrollView::describeDetails() const
{
    if (contentOffset_ == Point {}) return {};
    return "offset=" + kit::describe(contentOffset_);
}

}
