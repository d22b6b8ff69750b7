#pragma once

#include "kit/ui/Display.h"
#include "kit/base/Value.h"
#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center, Top, Bottom, Left, Right };

// A headless view: the state a presenter draws and a test reads. Views are
// always held by std::shared_ptr; a view owns its subviews and knows its
// superview weakly.
class View : public Object {
public:
    explicit View(Rect frame = {});
    ~View() override;

    const Rect& frame() const { return frame_; }
    void setFrame(const Rect& frame);
    // (0, 0, width, height).
    Rect bounds() const { return { 0, 0, frame_.width, frame_.height }; }
    void setOrigin(Point p) { setFrame({ p.x, p.y, frame_.width, frame_.height }); }
    void setSize(Size s) { setFrame({ frame_.x, frame_.y, s.width, s.height }); }

    // Subviews in back-to-front order. Adding a view that has a superview
    // moves it; adding a view to itself or to one of its descendants is ignored.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    bool isDescendantOf(const View* ancestor) const;
    // A point in this view's coordinates in those of an ancestor, adding the
    // frames' origins on the way up; none when `ancestor` is not above it.
    std::optional<Point> convertPoint(Point point, const View& ancestor) const;
    // Index among the superview's subviews, or -1.
    int indexInSuperview() const;

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // This view or the first descendant (depth first, in order) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden)
    {
        if (hidden == hidden_) return;
        hidden_ = hidden;
        setNeedsDisplay();
    }
    // Hidden itself or below a hidden view.
    bool isHiddenInTree() const;
    double alpha() const { return alpha_; }
    void setAlpha(double alpha)
    {
        if (alpha == alpha_) return;
        alpha_ = alpha;
        setNeedsDisplay();
    }
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = color; }
    bool userInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool on) { clipsToBounds_ = on; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }
    // The radius of the rounded corners of the view's background, 0 for square.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }

    // What the view would like to be within `limit`; the default keeps its size.
    virtual Size sizeThatFits(Size limit) const;
    void sizeToFit();
    // Called after the frame's size changed and by layoutIfNeeded().
    virtual void layoutSubviews() { }
    void setNeedsLayout() { needsLayout_ = true; }

    // Marks what the window shows as changed (see Display): the kit's
    // setters do it themselves; a screen does it after changing what a view
    // shows behind the kit's back.
    void setNeedsDisplay() const { Display::setNeeded(); }
    void layoutIfNeeded();

    // Keyboard focus. Only one view of the process is first responder.
    // Taking focus resigns the present first responder first; either may refuse.
    virtual bool canBecomeFirstResponder() const { return false; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    static std::shared_ptr<View> firstResponder();
    // Resigns the first responder if it is this view or below it; `force`
    // does not let it refuse.
    bool endEditing(bool force = false);

    // The tree from this view down, one view a line, indented by depth:
    // `Label (10, 10, 300, 40) tag=3 "Loading..."`.
    std::string describe() const;
    // The class name shown by describe().
    virtual std::string typeName() const { return "View"; }

protected:
    // The view's own properties after its frame, without a leading blank.
    virtual std::string describeDetails() const;
    // Focus hooks: the "will" hooks may refuse (a delegate saying no).
    virtual bool willBecomeFirstResponder() { return true; }
    virtual bool willResignFirstResponder() { return true; }
    virtual void didBecomeFirstResponder() { }
    virtual void didResignFirstResponder() { }

private:
    void describeInto(std::string& out, int depth) const;
    std::shared_ptr<View> self();

    Rect frame_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> superview_;
    int tag_ = 0;
    bool hidden_ = false;
    double alpha_ = 1;
    std::optional<Color> backgroundColor_;
    bool userInteractionEnabled_ = true;
    bool clipsToBounds_ = false;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    double cornerRadius_ = 0;
    bool needsLayout_ = false;
};

}
