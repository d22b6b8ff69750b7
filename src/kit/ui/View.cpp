/*
 * Keeps a headless view tree in which each view owns its subviews through shared pointers and
 * reaches its superview and itself through weak ones, so a view must already be held by a
 * shared_ptr before linking or focus calls work on it. Frame, visibility and tree changes mark the
 * display as needed, and a size change also sets the layout flag that layoutIfNeeded consumes from
 * the top down. Focus lives in the shared window's single weak first-responder slot, handed over
 * through the will and did hooks. describe() walks the tree into an indented text dump.
 */
#include "kit/ui/View.h"

#include "kit/ui/Window.h"

#include <algorithm>

namespace kit {

View::View(Rect frame)
    : frame_(frame)
{
}

View::~View() = default;

std::shared_ptr<View> View::self()
{
    // Empty when no shared_ptr owns this view.
    return std::static_pointer_cast<View>(weak_from_this().lock());
}

void View::setFrame(const Rect& frame)
{
    if (frame == frame_) return;
    // Only a size change asks for layout: moving (0, 0, 100, 50) to (10, 0, 100, 50) does not.
    if (frame.size() != frame_.size()) needsLayout_ = true;
    frame_ = frame;
    setNeedsDisplay();
}

void View::addSubview(const std::shared_ptr<View>& view)
{
    insertSubview(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index)
{
    setNeedsDisplay();
    // Refuses null, the view itself and any of its ancestors, which would form a cycle; the
    // display is marked even then.
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    // The copy keeps the view alive while its old superview drops it.
    auto keep = view;
    keep->removeFromSuperview();
    // The index counts the list after the view left its old place, which may be this same list; 9
    // with three subviews appends.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->superview_ = self();
}

void View::removeFromSuperview()
{
    setNeedsDisplay();
    // The superview may hold the only reference to this view.
    auto keep = self();
    auto parent = superview_.lock();
    superview_.reset();
    if (!parent) return;
    auto& list = parent->subviews_;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& v) { return v.get() == this; }), list.end());
}

void View::bringSubviewToFront(const View* view)
{
    setNeedsDisplay();
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
}

std::optional<Point> View::convertPoint(Point point, const View& ancestor) const
{
    const View* v = this;
    std::shared_ptr<View> up;
    // Adds each origin from this view up to, but not including, the ancestor: (5, 5) in a view at
    // (10, 20) whose superview is the ancestor becomes (15, 25). The view itself as the ancestor
    // returns the point unchanged.
    while (v != &ancestor) {
        point.x += v->frame_.x;
        point.y += v->frame_.y;
        up = v->superview_.lock();
        if (!up) return std::nullopt;
        v = up.get();
    }
    return point;
}

bool View::isDescendantOf(const View* ancestor) const
{
    if (!ancestor) return false;
    for (auto v = superview_.lock(); v; v = v->superview_.lock())
        if (v.get() == ancestor) return true;
    return false;
}

int View::indexInSuperview() const
{
    auto parent = superview_.lock();
    if (!parent) return -1;
    for (std::size_t i = 0; i < parent->subviews_.size(); ++i)
        if (parent->subviews_[i].get() == this) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<View> View::viewWithTag(int tag)
{
    // Checks this view before its subviews, so the outermost match wins; tag 0 matches any
    // untagged view.
    if (tag_ == tag) return self();
    for (const auto& v : subviews_)
        if (auto found = v->viewWithTag(tag)) return found;
    return nullptr;
}

bool View::isHiddenInTree() const
{
    if (hidden_) return true;
    for (auto v = superview_.lock(); v; v = v->superview_.lock())
        if (v->hidden_) return true;
    return false;
}

Size View::sizeThatFits(Size) const
{
    return frame_.size();
}

void View::sizeToFit()
{
    setSize(sizeThatFits(frame_.size()));
}

void View::layoutIfNeeded()
{
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
    }
    // Walks a copy, so a layoutSubviews that adds or removes subviews does not disturb the loop;
    // children are laid out after their parent.
    for (const auto& v : std::vector(subviews_)) v->layoutIfNeeded();
}

bool View::becomeFirstResponder()
{
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto me = self();
    if (!me) return false;
    // The current responder resigns before this view's own will hook runs; if that hook then
    // refuses, no view keeps focus.
    if (auto current = firstResponder(); current && !current->resignFirstResponder()) return false;
    if (!willBecomeFirstResponder()) return false;
    Window::shared()->firstResponder_ = me;
    setNeedsDisplay();
    didBecomeFirstResponder();
    return true;
}

bool View::resignFirstResponder()
{
    if (!isFirstResponder()) return true;
    if (!willResignFirstResponder()) return false;
    Window::shared()->firstResponder_.reset();
    setNeedsDisplay();
    didResignFirstResponder();
    return true;
}

bool View::isFirstResponder() const
{
    return firstResponder().get() == this;
}

std::shared_ptr<View> View::firstResponder()
{
    return Window::shared()->firstResponder_.lock();
}

bool View::endEditing(bool force)
{
    auto current = firstResponder();
    // Focus elsewhere or on no view counts as success.
    if (!current || (current.get() != this && !current->isDescendantOf(this))) return true;
    if (!force) return current->resignFirstResponder();
    // Forcing skips willResignFirstResponder but still calls the did hook.
    Window::shared()->firstResponder_.reset();
    setNeedsDisplay();
    current->didResignFirstResponder();
    return true;
}

std::string View::describe() const
{
    std::string out;
    describeInto(out, 0);
    return out;
}

std::string View::describeDetails() const
{
    return {};
}

void View::describeInto(std::string& out, int depth) const
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += typeName() + " " + kit::describe(frame_);
    if (tag_ != 0) out += " tag=" + std::to_string(tag_);
    if (hidden_) out += " hidden";
    // Only values that differ from the defaults are printed.
    if (alpha_ != 1) out += " alpha=" + formatNumber(alpha_);
    if (backgroundColor_) out += " bg=" + backgroundColor_->describe();
    if (cornerRadius_ != 0) out += " radius=" + formatNumber(cornerRadius_);
    if (auto details = describeDetails(); !details.empty()) out += " " + details;
    out += "\n";
    for (const auto& v : subviews_) v->describeInto(out, depth + 1);
}

}
