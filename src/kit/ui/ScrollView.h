#pragma once

#include "kit/ui/View.h"

#include <memory>

namespace kit {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) { }
    // The user lifted the finger; the offset is where the drag ended.
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { (void)willDecelerate; }
};

// Content larger than the view, seen through a movable offset. Nothing
// scrolls by itself: offsets change by code or by the simulated drag.
class ScrollView : public View {
public:
    using View::View;

    Point contentOffset() const { return contentOffset_; }
    // Records whether the change was asked to animate.
    void setContentOffset(Point p, bool animated = false);
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s) { contentSize_ = s; }
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets e) { contentInset_ = e; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }
    bool lastScrollAnimated() const { return lastAnimated_; }
    // Moves the offset the least so that `rect` (in content) is shown.
    void scrollRectToVisible(const Rect& rect, bool animated);

    std::weak_ptr<ScrollViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }

    // Simulates a drag that ends at `offset`: the offset moves there, then
    // scrollViewDidScroll and scrollViewDidEndDragging are sent. Ignored
    // while scrolling is off.
    void dragTo(Point offset, bool willDecelerate = false);

    std::string typeName() const override { return "ScrollView"; }

protected:
    std::string describeDetails() const override;
    // For subclasses that want the calls first (a table answering its own drags).
    virtual void didScroll();
    virtual void didEndDragging(bool willDecelerate);

private:
    Point contentOffset_;
    Size contentSize_;
    EdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool scrollsToTop_ = true;
    bool lastAnimated_ = false;
    std::weak_ptr<ScrollViewDelegate> delegate_;
};

}
